#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/byte_text.h"
#include "translate/keyword_table.h"

namespace verdanix {

/// The bytes of the input file as the APPLE ][ keeps a program: records of a two-byte
/// link (0 ends the program), a two-byte line number, statement bytes and a 0 byte.
using ProgramImage = ByteText;
/// One output line: the line number's text, one blank, the statement text.
using ListingLine = ByteText;

/// Turns a program image into listing lines, one record per call. Does no I/O.
class LineDecoder {
 public:
  /// Decodes `image` in place; the image must outlive the decoder.
  LineDecoder(const KeywordTable& keywords, const ProgramImage& image);
  /// The same over bytes of any length (a whole program taken from a disk image).
  LineDecoder(const KeywordTable& keywords, std::string_view image);

  /// Fills `line` with the next listing line and returns true, or returns false once the
  /// image is exhausted (its end, or the zero link) and from then on. Failure 15 when a
  /// line would pass 32,750 characters.
  bool next_line(ListingLine& line);

 private:
  /// Room for the longest piece a byte adds (a keyword text is at most 9 characters).
  static constexpr std::size_t kPieceRoom = 16;

  /// What one statement byte adds to the line, padded so it is always copied whole.
  struct Piece {
    std::array<char, kPieceRoom> text{};
    std::uint8_t length = 0;
  };

  /// Low byte plus 256 times high byte; a byte past the end of the image counts as -1.
  long read_word();
  int byte_or_missing();
  /// Appends the statement bytes up to the terminator (or the image's end) at `out`.
  char* decode_statement(char* out);

  std::array<Piece, 256> pieces_;
  std::string_view image_;
  std::size_t position_ = 0;  ///< index of the next byte to read
  bool exhausted_ = false;
  /// The line being built: the longest line, plus room for one whole piece past it.
  std::unique_ptr<char[]> scratch_;
};

}  // namespace verdanix
