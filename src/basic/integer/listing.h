#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "basic/integer/line_walker.h"

namespace verdanix::integer_basic {

/// The listing file's name is the program's stem and this.
inline constexpr std::string_view kListingExtension = ".ixl";
/// Every listing line ends so in the listing file.
inline constexpr std::string_view kListingLineEnd = "\r\n";

/// The line as the machine's LIST prints it on a wide screen, no line end: the number
/// right-aligned in 5 columns, then the items with LIST's blanks. A string's or a remark's
/// characters are the stored bytes less $80, control characters included. A cut line is
/// listed as far as it goes (a number missing its bytes is left out); the line must have
/// its number.
std::string line_text(const ProgramLine& line);
/// Appends line_text(line) to `out`.
void append_line_text(std::string& out, const ProgramLine& line);

/// A listing line as a terminal may be sent it, every byte a terminal could act on shown as
/// `verdanix-disk` shows it in a lossless listing (escape_of): 1 to 31 as the Unicode Control
/// Picture, 127 as U+2421, 0 and every byte from 128 up as "⟦" two hex digits "⟧", in UTF-8;
/// all else as it is.
std::string terminal_text(std::string_view listing_line);

/// Hands each line of the program, as LIST finds it, and its listing text (no line end) to
/// `each` in order. The bytes from a zero length byte on are no lines, nor is a last line
/// cut before its number.
template <typename Each>
void for_each_listing_line(std::string_view program, Each&& each) {
  LineWalker walker(program);
  ProgramLine line;
  std::string text;
  while (walker.next(line)) {
    if (line.has_number) {
      text.clear();
      append_line_text(text, line);
      each(line, std::string_view(text));
    }
  }
}

/// The listing of the whole program as the listing file holds it: each line and CR LF.
std::string listing_text(std::string_view program);

}  // namespace verdanix::integer_basic
