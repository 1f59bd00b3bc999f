#include "basic/applesoft/lossless_listing.h"

#include <string>
#include <vector>

#include "basic/applesoft/line_links.h"
#include "basic/applesoft/program_text.h"
#include "basic/applesoft/tokeniser.h"
#include "common/byte_text.h"

namespace verdanix {
namespace {

constexpr unsigned char kFirstKeywordCode = 0x80;
constexpr unsigned char kFirstUnusedCode = 0xEB;
constexpr std::size_t kLongestKeywordText = 16;  // more than any keyword's text

// What one stored byte shows as.
struct Piece {
  unsigned char byte = 0;
  bool code = false;     ///< it stands in code, where tokenise matches keywords
  bool escaped = false;  ///< shown as its escape
  std::string text;
};

bool plain_in_code(unsigned char byte) {
  return byte > ' ' && byte < 127 && byte != '?' && !(byte >= 'a' && byte <= 'z');
}

void escape(Piece& piece) {
  piece.escaped = true;
  piece.text = escape_of(piece.byte);
}

// Each byte as the listing shows it where tokenise reads it back as it is, else escaped.
std::vector<Piece> pieces_of(std::string_view statement) {
  std::vector<Piece> pieces;
  StatementState state;
  for (char stored : statement) {
    Piece piece;
    piece.byte = static_cast<unsigned char>(stored);
    piece.code = state.in_code() && piece.byte != '"';
    if (piece.code && piece.byte >= kFirstKeywordCode) {
      piece.text = keyword_table().text(piece.byte);
    } else if ((piece.code && plain_in_code(piece.byte)) ||
               (!piece.code && piece.byte >= ' ' && piece.byte < 127)) {
      piece.text = std::string(1, stored);
    } else {
      escape(piece);
    }
    state.after(piece.byte);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

bool literal_letter(const Piece& piece) {
  return piece.code && !piece.escaped && piece.byte < kFirstKeywordCode;
}

// Each keyword's name as it is typed: its text without the blanks.
const std::vector<std::string>& keyword_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int code = kFirstKeywordCode; code < kFirstUnusedCode; ++code) {
      all.push_back(typed_name(keyword_table().text(static_cast<unsigned char>(code))));
    }
    return all;
  }();
  return names;
}

// Whether a keyword's name ends at `end` in the run of literal characters from `first`.
bool name_ends_at(const std::vector<Piece>& pieces, std::size_t first, std::size_t end) {
  for (const std::string& name : keyword_names()) {
    if (name.size() > end + 1 - first) {
      continue;
    }
    std::size_t at = end + 1 - name.size();
    bool same = true;
    for (char letter : name) {
      same = same && static_cast<char>(pieces[at++].byte) == letter;
    }
    if (same) {
      return true;
    }
  }
  return false;
}

// Letters in code that spell a keyword would make the text read as typed: each such spelling
// loses one letter to an escape, as few as will do (the last letter of the first to end).
void escape_spelled_keywords(std::vector<Piece>& pieces) {
  std::size_t first = 0;  // where the literal run after the last escape starts
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    if (!literal_letter(pieces[at])) {
      first = at + 1;
    } else if (name_ends_at(pieces, first, at)) {
      escape(pieces[at]);
      first = at + 1;
    }
  }
}

// Last to first, so what follows each piece is final: a piece in code whose text tokenise
// would read as another keyword, or as a keyword at all, is escaped.
void escape_misread_keywords(std::vector<Piece>& pieces) {
  for (std::size_t index = pieces.size(); index-- > 0;) {
    Piece& piece = pieces[index];
    if (!piece.code || piece.escaped) {
      continue;
    }
    std::string ahead;
    for (std::size_t next = index; next < pieces.size() && ahead.size() < kLongestKeywordText;
         ++next) {
      ahead += pieces[next].text;
    }
    const ListedKeyword read = listed_keyword_at(ahead, 0);
    const bool as_stored = piece.byte >= kFirstKeywordCode
                               ? read.code == piece.byte && read.length == piece.text.size()
                               : read.length == 0;
    if (!as_stored) {
      escape(piece);
    }
  }
}

std::string lossless_statement(std::string_view statement) {
  std::vector<Piece> pieces = pieces_of(statement);
  escape_spelled_keywords(pieces);
  escape_misread_keywords(pieces);
  std::string text;
  for (const Piece& piece : pieces) {
    text += piece.text;
  }
  return text;
}

}  // namespace

LosslessListing lossless_listing_text(std::string_view program) {
  LosslessListing lossless;
  lossless.bytes_after_end = program.size() - program_end(program);
  Listing& listing = lossless.listing;
  for (const ProgramLine& line : program_lines(program)) {
    listing.text += number_text(static_cast<long>(line.number));
    listing.text += ' ';
    listing.text += lossless_statement(line.statement);
    listing.text += kListingLineEnd;
    ++listing.lines;
  }
  return lossless;
}

}  // namespace verdanix
