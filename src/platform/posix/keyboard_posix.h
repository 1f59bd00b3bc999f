#pragma once

#include <optional>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/posix/terminal_restore.h"

namespace verdanix {

/// The keyboard of a terminal: raw mode while a reply is typed, keys decoded from the
/// bytes the terminal sends. Reads one byte at a time, so whatever is typed after the
/// reply's Enter stays in the terminal for the next program.
class PosixKeyboard final : public Keyboard {
 public:
  /// The keyboard of the terminal open on fd (not taken over: its owner closes it).
  explicit PosixKeyboard(int fd) : fd_(fd) {}

  /// Saves the terminal's modes and switches to raw; false when that cannot be done.
  bool begin_reply() override;
  /// The next key; nullopt on end of input, hang-up or a read error.
  std::optional<Key> read_key() override;
  /// Puts the saved modes back at once.
  void end_reply() override { raw_.reset(); }

 private:
  enum class Wait { byte, timeout, gone };
  Wait wait_for_byte();

  int fd_;
  KeyDecoder decoder_;
  std::optional<RawModeGuard> raw_;  ///< set while a reply is typed
};

}  // namespace verdanix
