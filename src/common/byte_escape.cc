#include "common/byte_escape.h"

#include "common/hex.h"

namespace verdanix {
namespace {

std::string utf8(char32_t code) {
  std::string text;
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return text;
}

}  // namespace

std::string escape_of(unsigned char byte) {
  if (byte >= 1 && byte <= kLastControlByte) {
    return utf8(kControlPictures + byte);
  }
  if (byte == kDeleteByte) {
    return utf8(kDeletePicture);
  }
  return utf8(kEscapeOpen) + hex_byte(byte) + utf8(kEscapeClose);
}

}  // namespace verdanix
