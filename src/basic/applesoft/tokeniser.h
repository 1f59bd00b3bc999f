#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verdanix {

/// A program image made from text, or why none could be.
struct TokenisedProgram {
  std::string image;                  ///< line records linked for $0801, then the end marker
  std::vector<std::string> warnings;  ///< "line N: ..." for what Applesoft would not take typed
  std::string error;                  ///< empty when the image was made
  /// The image's size, when it would pass the bytes a program may hold (kReadLimit): then
  /// `error` says only that, and the front end says whose limit it is.
  std::size_t past_read_limit = 0;
  std::size_t error_row = 0;  ///< the text's row (from 1) the error is on
  bool was_listing = false;   ///< the text was read as a listing, not as typed lines
};

/// Turns text back into the program Applesoft would store. The text is a listing when every
/// row that is not empty starts with a blank, the line number and a blank, as every row of
/// a listing does, and no row holds in code what a listing never leaves there as letters: a
/// keyword without its spacing, a blank, a lower-case letter or ?. Then each keyword's
/// text, blanks and all, is its code, every other byte is stored as it stands, and the lines
/// are kept in the order listed, a repeated number too (with a warning naming it).
/// Otherwise it is read as lines typed at the prompt: blanks outside strings, REM and DATA
/// are dropped, letters there made capitals, ? is PRINT, and at each place the longest
/// keyword is taken (but AT before O is A and then TO); lines go in number order, a repeated
/// number keeping its last line (with a warning naming the one replaced).
/// In both, a lossless escape (escape_of) is the byte it stands for; any other character
/// outside 0-127 is refused. Rows end in LF or CR LF.
TokenisedProgram tokenise(std::string_view text);

/// The keyword a listing's text shows at `at`, as tokenise reads it: the longest keyword
/// text there, and how many bytes it takes (0 for none).
struct ListedKeyword {
  unsigned char code = 0;
  std::size_t length = 0;
};
ListedKeyword listed_keyword_at(std::string_view text, std::size_t at);

}  // namespace verdanix
