#include "common/byte_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr int kLongestNumberText = 21;  // a sign and the 20 digits of 2^64

// "00" to "99": a number takes one lookup per two digits (a listing writes one per line).
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int value = 0; value < 100; ++value) {
    pairs[2 * value] = static_cast<char>('0' + value / 10);
    pairs[2 * value + 1] = static_cast<char>('0' + value % 10);
  }
  return pairs;
}();

// The short numbers a listing writes on every line are told at once.
int digit_count(unsigned long magnitude) {
  if (magnitude < 100000) {
    return magnitude >= 10000  ? 5
           : magnitude >= 1000 ? 4
           : magnitude >= 100  ? 3
           : magnitude >= 10   ? 2
                               : 1;
  }
  int digits = 1;  // counted by dividing: a power of ten could overflow the type
  for (unsigned long rest = magnitude; rest >= 10; rest /= 10) {
    ++digits;
  }
  return digits;
}

// Writes the digits of `magnitude` backwards from `end`, two at a time.
template <typename Unsigned>
void write_digits(Unsigned magnitude, char* out, char* end) {
  char* at = end;
  for (; magnitude >= 10; magnitude /= 100) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[2 * (magnitude % 100)], 2);
  }
  if (at != out) {
    *--at = static_cast<char>('0' + magnitude);
  }
}

}  // namespace

ByteText::ByteText(std::string_view bytes) {
  assign(bytes);
}

ByteText::ByteText(ByteText&& other) noexcept
    : data_(std::move(other.data_)), length_(other.length_), room_(other.room_) {
  other.length_ = 0;
  other.room_ = 0;
}

ByteText& ByteText::operator=(const ByteText& other) {
  if (this != &other) {
    assign(other.view());
  }
  return *this;
}

ByteText& ByteText::operator=(ByteText&& other) noexcept {
  if (this != &other) {
    data_ = std::move(other.data_);
    length_ = std::exchange(other.length_, 0);
    room_ = std::exchange(other.room_, 0);
  }
  return *this;
}

void ByteText::make_room(std::size_t size, int place) {
  if (size > kMaxLength) {
    fail(failure::kTooLong, place);
  }
  if (size <= room_) {
    return;
  }
  // Growing by doubling keeps appending byte by byte cheap.
  const std::size_t room = std::min(kMaxLength, std::max(size, 2 * room_));
  std::unique_ptr<char[]> bigger(new char[room]);
  if (length_ > 0) {
    std::memcpy(bigger.get(), data_.get(), length_);
  }
  data_ = std::move(bigger);
  room_ = room;
}

void ByteText::append(std::string_view more, int place) {
  if (more.size() > kMaxLength - length_) {
    fail(failure::kTooLong, place);
  }
  if (more.empty()) {
    return;
  }
  if (length_ + more.size() > room_) {
    // `more` may lie in this text: it is copied before the old room goes.
    ByteText grown;
    grown.make_room(length_ + more.size(), place);
    if (length_ > 0) {
      std::memcpy(grown.data_.get(), data_.get(), length_);
    }
    std::memcpy(grown.data_.get() + length_, more.data(), more.size());
    grown.length_ = length_ + more.size();
    *this = std::move(grown);
    return;
  }
  std::memmove(data_.get() + length_, more.data(), more.size());
  length_ += more.size();
}

void ByteText::append(char byte, int place) {
  append(std::string_view(&byte, 1), place);
}

void ByteText::assign(std::string_view bytes, int place) {
  if (bytes.empty()) {
    length_ = 0;
    return;
  }
  if (bytes.size() > room_) {
    ByteText fresh;
    fresh.make_room(bytes.size(), place);
    std::memcpy(fresh.data_.get(), bytes.data(), bytes.size());
    fresh.length_ = bytes.size();
    *this = std::move(fresh);
    return;
  }
  std::memmove(data_.get(), bytes.data(), bytes.size());
  length_ = bytes.size();
}

void ByteText::reserve_full() {
  make_room(kMaxLength, 0);
}

std::string number_text(long value) {
  char text[kLongestNumberText];
  return std::string(text, write_number_text(value, text));
}

char* write_number_text(long value, char* out) {
  *out++ = value < 0 ? '-' : ' ';
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char* const end = out + digit_count(magnitude);
  if (magnitude <= 0xFFFFFFFFUL) {  // narrower arithmetic is cheaper, and enough for a line
    write_digits(static_cast<std::uint32_t>(magnitude), out, end);
  } else {
    write_digits(magnitude, out, end);
  }
  return end;
}

}  // namespace verdanix
