#include "translate/line_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr int kFirstShownByte = 31;  // 1 to 30 are dropped, 31 is shown
constexpr int kFirstKeywordCode = 128;
constexpr int kMissingByte = -1;

}  // namespace

LineDecoder::LineDecoder(const KeywordTable& keywords, const ProgramImage& image)
    : LineDecoder(keywords, image.view()) {}

LineDecoder::LineDecoder(const KeywordTable& keywords, std::string_view image)
    : image_(image), scratch_(new char[ByteText::kMaxLength + kPieceRoom]) {
  // One lookup per statement byte: dropped bytes add nothing, shown bytes themselves,
  // keyword codes their text. Byte 0 ends the line and is never looked up.
  for (int value = kFirstShownByte; value < kFirstKeywordCode; ++value) {
    pieces_[value].text[0] = static_cast<char>(value);
    pieces_[value].length = 1;
  }
  for (int value = kFirstKeywordCode; value < 256; ++value) {
    const std::string_view text = keywords.text(static_cast<std::uint8_t>(value));
    text.copy(pieces_[value].text.data(), kPieceRoom);
    pieces_[value].length = static_cast<std::uint8_t>(text.size());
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
  // The number's text with 5 significant digits: every line number fits in them.
  char* out = write_number_text(read_word(), scratch_.get());
  *out++ = ' ';
  out = decode_statement(out);
  line.assign(std::string_view(scratch_.get(), static_cast<std::size_t>(out - scratch_.get())));
  return true;
}

char* LineDecoder::decode_statement(char* out) {
  const char* const limit = scratch_.get() + ByteText::kMaxLength;
  const char* const begin = image_.data() + std::min(position_, image_.size());
  const char* const image_end = image_.data() + image_.size();
  const void* terminator = std::memchr(begin, 0, static_cast<std::size_t>(image_end - begin));
  const char* const end = terminator != nullptr ? static_cast<const char*>(terminator) : image_end;
  for (const char* byte = begin; byte < end; ++byte) {
    // The whole padded piece is copied and the cursor moves by its length: no branch on
    // the byte's class. The scratch buffer has room for one piece past the limit.
    const Piece& piece = pieces_[static_cast<std::uint8_t>(*byte)];
    std::memcpy(out, piece.text.data(), kPieceRoom);
    out += piece.length;
    if (out > limit) {
      fail(failure::kTooLong, place::kDecodeLine);
    }
  }
  // The next record starts right after the terminator; without one the image is used up.
  position_ = static_cast<std::size_t>(end - image_.data()) + (terminator != nullptr ? 1 : 0);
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
