#include "basic/applesoft/line_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr unsigned kFirstShownByte = 31;  // 1 to 30 are dropped, 31 is shown
constexpr unsigned kFirstKeywordCode = 128;
constexpr int kMissingByte = -1;
constexpr std::size_t kHeaderSize = 4;  // the link and the line number

}  // namespace

LineDecoder::LineDecoder(const KeywordTable& keywords, std::string_view image)
    : image_(image), line_(new char[ByteText::kMaxLength + kPieceRoom]) {
  for (unsigned value = kFirstShownByte; value < kFirstKeywordCode; ++value) {
    pieces_[value][0] = static_cast<char>(value);
    piece_lengths_[value] = 1;
  }
  for (unsigned code = kFirstKeywordCode; code < 256; ++code) {
    const std::string_view text = keywords.text(static_cast<std::uint8_t>(code));
    text.copy(pieces_[code].data(), kPieceRoom);
    piece_lengths_[code] = static_cast<std::uint8_t>(text.size());
  }
}

bool LineDecoder::next_line(ListingLine& line) {
  if (exhausted_ || position_ >= image_.size()) {
    exhausted_ = true;
    return false;
  }
  long number = 0;
  if (image_.size() - position_ >= kHeaderSize) {
    const auto* header = reinterpret_cast<const unsigned char*>(image_.data()) + position_;
    position_ += kHeaderSize;
    if (header[0] == 0 && header[1] == 0) {
      exhausted_ = true;  // the zero link: nothing after it is decoded
      return false;
    }
    number = header[2] + 256L * header[3];
  } else {
    if (read_word() == 0) {
      exhausted_ = true;
      return false;
    }
    number = read_word();
  }
  char* out = write_number_text(number, line_.get());
  *out++ = ' ';
  out = decode_statement(out);
  line = ListingLine(line_.get(), static_cast<std::size_t>(out - line_.get()));
  return true;
}

// One byte at a time. The limit is checked once per stretch of bytes that cannot reach it
// even if each added a whole piece's room; the room has space for one whole
// piece past the limit.
char* LineDecoder::decode_statement(char* out) {
  const char* const limit = line_.get() + ByteText::kMaxLength;
  const auto* const image = reinterpret_cast<const unsigned char*>(image_.data());
  const unsigned char* byte = image + std::min(position_, image_.size());
  const unsigned char* const end = image + image_.size();
  while (byte < end) {
    const auto safe = static_cast<std::size_t>(limit - out) / kPieceRoom;
    const unsigned char* const stretch_end =
        byte + std::min(std::max<std::size_t>(safe, 1), static_cast<std::size_t>(end - byte));
    while (byte < stretch_end) {
      const unsigned value = *byte++;
      if (value == 0) {
        position_ = static_cast<std::size_t>(byte - image);  // right after the terminator
        return out;
      }
      // A keyword copies its whole padded piece, any other byte stores itself; the line
      // moves on by the piece's length, so a dropped byte adds nothing. One byte stored
      // instead of a piece measured faster on real programs, mostly plain characters.
      if (value >= kFirstKeywordCode) {
        std::memcpy(out, pieces_[value].data(), kPieceRoom);
      } else {
        *out = static_cast<char>(value);
      }
      out += piece_lengths_[value];
    }
    if (out > limit) {
      fail(failure::kTooLong, place::kDecodeLine);
    }
  }
  position_ = image_.size();
  return out;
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
