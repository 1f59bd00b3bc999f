#include "common/byte_text.h"

#include "common/failure.h"

namespace verdanix {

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

void ByteText::reserve_full() {
  bytes_.reserve(kMaxLength);
}

std::string number_text(long value, int /*digits*/) {
  std::string text = value < 0 ? "-" : " ";
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
  text += std::to_string(magnitude);
  return text;
}

}  // namespace verdanix
