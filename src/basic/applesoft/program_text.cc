#include "basic/applesoft/program_text.h"

#include "common/byte_escape.h"
#include "common/hex.h"

namespace verdanix {
namespace {

struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;  ///< 0: no UTF-8 character starts here
};

// One UTF-8 character; overlong forms, surrogates and code points past U+10FFFF are none.
Decoded decode_utf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                           : 0;
  if (length == 0 || at + length > text.size()) {
    return {};
  }
  char32_t code = lead & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index) {
    const auto next = static_cast<unsigned char>(text[at + index]);
    if ((next & 0xC0) != 0x80) {
      return {};
    }
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    return {};
  }
  return {code, length};
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

std::string code_point_name(char32_t code) {
  std::string digits;
  for (int shift = code > 0xFFFF ? 16 : 8; shift >= 0; shift -= 8) {
    digits += hex_byte(static_cast<unsigned char>(code >> shift));
  }
  if (digits.size() > 4 && digits[0] == '0') {
    digits.erase(0, 1);
  }
  return "U+" + digits;
}

// "⟦XX⟧" from `at`, where the ⟦ is `open` bytes long.
TextCharacter read_hex_escape(std::string_view text, std::size_t at, std::size_t open) {
  const std::size_t digits = at + open;
  if (digits + 2 <= text.size()) {
    const int high = hex_value(text[digits]);
    const int low = hex_value(text[digits + 1]);
    const Decoded close = digits + 2 < text.size() ? decode_utf8(text, digits + 2) : Decoded{};
    if (high >= 0 && low >= 0 && close.code == kEscapeClose && close.length > 0) {
      const auto byte = static_cast<unsigned char>(high * 16 + low);
      if (byte == 0) {
        return {false, 0, open, "the escape of a 0 byte, which ends a line and is never in one"};
      }
      return {true, byte, open + 2 + close.length, ""};
    }
  }
  return {false, 0, open,
          code_point_name(kEscapeOpen) + " without two hex digits (0-9, A-F) and U+27E7 after it"};
}

}  // namespace

TextCharacter read_text_character(std::string_view text, std::size_t at) {
  const Decoded decoded = decode_utf8(text, at);
  if (decoded.length == 0) {
    return {
        false, 0, 1,
        "the byte $" + hex_byte(static_cast<unsigned char>(text[at])) + ", which is no UTF-8 text"};
  }
  const char32_t code = decoded.code;
  if (code > kControlPictures && code <= kControlPictures + kLastControlByte) {
    return {true, static_cast<unsigned char>(code - kControlPictures), decoded.length, ""};
  }
  if (code == kDeletePicture) {
    return {true, kDeleteByte, decoded.length, ""};
  }
  if (code == kEscapeOpen) {
    return read_hex_escape(text, at, decoded.length);
  }
  return {false, 0, decoded.length,
          "the character " + code_point_name(code) + ", which no Applesoft program holds"};
}

}  // namespace verdanix
