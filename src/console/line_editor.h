#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_text.h"
#include "platform/keyboard.h"

namespace verdanix {

/// What one key asks of the screen; the editor changes only its own state, the console
/// draws.
struct EditStep {
  enum class Kind { nothing, show, erase, done };
  Kind kind = Kind::nothing;
  std::uint8_t byte = 0;  ///< show: the byte to write at the cursor
  std::size_t count = 0;  ///< erase: how many characters to erase, last first
  friend bool operator==(const EditStep&, const EditStep&) = default;
};

/// The reply's line editor: Backspace and Left arrow erase one character, Esc erases all,
/// Enter ends the line, every other key is stored (255 characters at most).
class LineEditor {
 public:
  static constexpr std::size_t kCapacity = 255;
  static constexpr std::uint8_t kBackspace = 8;
  static constexpr std::uint8_t kEnter = 13;
  static constexpr std::uint8_t kEscape = 27;

  /// Takes one key and says what the screen must do for it.
  EditStep feed(Key key);
  /// The characters typed so far; Enter is never stored.
  std::string_view typed() const { return typed_; }
  /// True once Enter has ended the line.
  bool done() const { return done_; }

 private:
  EditStep erase(std::size_t count);

  std::string typed_;  ///< the reply buffer
  bool done_ = false;  ///< Enter was pressed
};

/// The first field of a typed line: leading blanks, tabs and line feeds skipped; a quoted
/// field runs to the next double quote (or the end); otherwise up to the first comma.
ByteText first_field(std::string_view line);

}  // namespace verdanix
