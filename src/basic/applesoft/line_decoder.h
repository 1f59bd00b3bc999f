#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "basic/applesoft/keyword_table.h"
#include "common/byte_text.h"

namespace verdanix {

/// The bytes of the input file as the APPLE ][ keeps a program: records of a two-byte
/// link (0 ends the program), a two-byte line number, statement bytes and a 0 byte.
using ProgramImage = ByteText;
/// One output line: the line number's text, one blank, the statement text. A view of the
/// decoder's own room, valid until its next line; at most 32,750 characters.
using ListingLine = std::string_view;

/// Turns a program image into listing lines, one record per call. Does no I/O.
class LineDecoder {
 public:
  /// Decodes `image` in place; the image must outlive the decoder.
  LineDecoder(const KeywordTable& keywords, std::string_view image);

  /// Sets `line` to the next listing line and returns true, or returns false once the
  /// image is exhausted (its end, or the zero link) and from then on. Failure 15 when a
  /// line would pass 32,750 characters.
  bool next_line(ListingLine& line);

 private:
  /// Room for the longest piece a byte adds (a keyword text is at most 9 characters).
  static constexpr std::size_t kPieceRoom = 16;

  /// Low byte plus 256 times high byte; a byte past the end of the image counts as -1.
  long read_word();
  int byte_or_missing();
  /// Appends the statement bytes up to the terminator (or the image's end) at `out`.
  char* decode_statement(char* out);

  /// What each statement byte adds, padded so it is always copied whole, and its length:
  /// nothing for a dropped byte, the byte itself, or a keyword's text.
  std::array<std::array<char, kPieceRoom>, 256> pieces_{};
  std::array<std::uint8_t, 256> piece_lengths_{};
  std::string_view image_;
  std::size_t position_ = 0;  ///< index of the next byte to read
  bool exhausted_ = false;
  /// The line being built: the longest line, plus room for one whole piece past it.
  std::unique_ptr<char[]> line_;
};

}  // namespace verdanix
