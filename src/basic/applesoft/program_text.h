#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_escape.h"

namespace verdanix {

/// Where a statement byte stands, as Applesoft reads a line: in code, where keywords are
/// tokens, or in text it keeps as it stands (a string, DATA up to its ':', the rest after
/// REM). Both the tokeniser and the lossless listing follow a line with it byte by byte.
class StatementState {
 public:
  /// The byte stands in code: a keyword there is its token.
  bool in_code() const { return !in_string_ && !in_data_ && !in_remark_; }
  /// The state after the stored byte `byte`.
  void after(unsigned char byte) {
    constexpr unsigned char kData = 0x83;
    constexpr unsigned char kRemark = 0xB2;
    if (in_remark_) {
      return;
    }
    if (in_string_) {
      in_string_ = byte != '"';
    } else if (byte == '"') {
      in_string_ = true;
    } else if (in_data_) {
      in_data_ = byte != ':';
    } else {
      in_data_ = byte == kData;
      in_remark_ = byte == kRemark;
    }
  }

 private:
  bool in_string_ = false;
  bool in_data_ = false;
  bool in_remark_ = false;
};

// The lossless listing's escape for a statement byte is escape_of (common/byte_escape.h).

/// What the text holds at `at`, where a byte from 128 up stands.
struct TextCharacter {
  bool escape = false;     ///< a lossless escape: it stands for `byte`
  unsigned char byte = 0;  ///< the stored byte an escape stands for
  std::size_t length = 0;  ///< the bytes of the text it takes
  std::string problem;     ///< why no Applesoft text holds it, when it is no escape
};

/// Reads the escape, or names the character no Applesoft text holds (as U+XXXX, or the
/// byte that is no UTF-8).
TextCharacter read_text_character(std::string_view text, std::size_t at);

/// Whether a byte of text is outside 0-127: a lossless escape or a character refused.
inline bool beyond_ascii(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

}  // namespace verdanix
