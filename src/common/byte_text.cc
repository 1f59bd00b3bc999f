#include "common/byte_text.h"

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr int kLongestNumberText = 21;  // a sign and the 20 digits of 2^64

}  // namespace

ByteText::ByteText(std::string_view bytes) {
  if (bytes.size() > kMaxLength) {
    fail(failure::kTooLong);
  }
  bytes_.assign(bytes);
}

void ByteText::append(std::string_view more, int place) {
  if (more.size() > kMaxLength - bytes_.size()) {
    fail(failure::kTooLong, place);
  }
  bytes_.append(more);
}

void ByteText::append(char byte, int place) {
  if (bytes_.size() >= kMaxLength) {
    fail(failure::kTooLong, place);
  }
  bytes_.push_back(byte);
}

void ByteText::assign(std::string_view bytes, int place) {
  if (bytes.size() > kMaxLength) {
    fail(failure::kTooLong, place);
  }
  bytes_.assign(bytes);
}

void ByteText::reserve_full() {
  bytes_.reserve(kMaxLength);
}

std::string number_text(long value, int /*digits*/) {
  char text[kLongestNumberText];
  return std::string(text, write_number_text(value, text));
}

char* write_number_text(long value, char* out) {
  *out++ = value < 0 ? '-' : ' ';
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
  char digits[kLongestNumberText];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) {
    *out++ = digits[--count];
  }
  return out;
}

}  // namespace verdanix
