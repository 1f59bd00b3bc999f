#include "translate/line_decoder.h"

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr int kLineNumberDigits = 5;
constexpr std::uint8_t kFirstShownByte = 31;  // 1 to 30 are dropped, 31 is shown
constexpr std::uint8_t kFirstKeywordCode = 128;
constexpr int kMissingByte = -1;

// Every byte value as a one-character text, so shown bytes are appended like keywords.
constexpr std::array<char, 256> all_bytes() {
  std::array<char, 256> bytes{};
  for (int value = 0; value < 256; ++value) {
    bytes[value] = static_cast<char>(value);
  }
  return bytes;
}
constexpr std::array<char, 256> kAllBytes = all_bytes();

}  // namespace

LineDecoder::LineDecoder(const KeywordTable& keywords, const ProgramImage& image)
    : image_(image.view()) {
  // One lookup per statement byte: dropped bytes add nothing, shown bytes themselves,
  // keyword codes their text. Byte 0 ends the line and is never looked up.
  for (int value = kFirstShownByte; value < kFirstKeywordCode; ++value) {
    pieces_[value] = std::string_view(&kAllBytes[value], 1);
  }
  for (int value = kFirstKeywordCode; value < 256; ++value) {
    pieces_[value] = keywords.text(static_cast<std::uint8_t>(value));
  }
}

bool LineDecoder::next_line(ListingLine& line) {
  if (exhausted_ || position_ >= image_.size()) {
    exhausted_ = true;
    return false;
  }
  if (read_word() == 0) {  // the zero link: nothing after it is decoded
    exhausted_ = true;
    return false;
  }
  const long line_number = read_word();
  line.clear();
  line.append(number_text(line_number, kLineNumberDigits), place::kDecodeLine);
  line.append(' ', place::kDecodeLine);
  while (position_ < image_.size()) {
    const auto byte = static_cast<std::uint8_t>(image_[position_++]);
    if (byte == 0) {
      break;
    }
    line.append(pieces_[byte], place::kDecodeLine);
  }
  return true;
}

long LineDecoder::read_word() {
  const int low = byte_or_missing();
  const int high = byte_or_missing();
  return low + 256L * high;
}

int LineDecoder::byte_or_missing() {
  // An image may end inside a record's header; the missing bytes read as -1, so such a
  // fragment still yields a line with a negative number and no statement text.
  const int value =
      position_ < image_.size() ? static_cast<std::uint8_t>(image_[position_]) : kMissingByte;
  ++position_;
  return value;
}

}  // namespace verdanix
