#include "basic/applesoft/keyword_table.h"

#include <cstddef>

namespace verdanix {
namespace {

// Codes 128 to 234, in order. Eight texts have no trailing blank (PR#, TAB(, PEEK, VAL,
// ASC, LEFT$, RIGHT$, MID$): the argument follows them directly in the listing.
constexpr std::string_view kKeywordTexts[] = {
    " END ",     " FOR ",    " NEXT ",    " DATA ",   " INPUT ",   " DEL ",    " DIM ",
    " READ ",    " GR ",     " TEXT ",    " PR#",     " IN# ",     " CALL ",   " PLOT ",
    " HLIN ",    " VLIN ",   " HGR2 ",    " HGR ",    " HCOLOR= ", " HPLOT ",  " DRAW ",
    " XDRAW ",   " HTAB ",   " HOME ",    " ROT= ",   " SCALE= ",  " SHLOAD ", " TRACE ",
    " NOTRACE ", " NORMAL ", " INVERSE ", " FLASH ",  " COLOR= ",  " POP ",    " VTAB ",
    " HIMEM: ",  " LOMEM: ", " ONERR ",   " RESUME ", " RECALL ",  " STORE ",  " SPEED= ",
    " LET ",     " GOTO ",   " RUN ",     " IF ",     " RESTORE ", " & ",      " GOSUB ",
    " RETURN ",  " REM ",    " STOP ",    " ON ",     " WAIT ",    " LOAD ",   " SAVE ",
    " DEF ",     " POKE ",   " PRINT ",   " CONT ",   " LIST ",    " CLEAR ",  " GET ",
    " NEW ",     " TAB(",    " TO ",      " FN ",     " SPC( ",    " THEN ",   " AT ",
    " NOT ",     " STEP ",   " + ",       " - ",      " * ",       " / ",      " ^ ",
    " AND ",     " OR ",     " > ",       " = ",      " < ",       " SGN ",    " INT ",
    " ABS ",     " USR ",    " FRE ",     " SCRN( ",  " PDL ",     " POS ",    " SQR ",
    " RND ",     " LOG ",    " EXP ",     " COS ",    " SIN ",     " TAN ",    " ATN ",
    " PEEK",     " LEN ",    " STR$ ",    " VAL",     " ASC",      " CHR$ ",   " LEFT$",
    " RIGHT$",   " MID$",
};

// Codes 235 to 255 have no keyword; the listing names them by number.
constexpr std::string_view kUnusedTexts[] = {
    " u235 ", " u236 ", " u237 ", " u238 ", " u239 ", " u240 ", " u241 ",
    " u242 ", " u243 ", " u244 ", " u245 ", " u246 ", " u247 ", " u248 ",
    " u249 ", " u250 ", " u251 ", " u252 ", " u253 ", " u254 ", " u255 ",
};

static_assert(std::size(kKeywordTexts) + std::size(kUnusedTexts) == KeywordTable::kCodeCount);

}  // namespace

KeywordTable::KeywordTable() {
  std::size_t index = 0;
  for (std::string_view text : kKeywordTexts) {
    texts_[index++] = text;
  }
  for (std::string_view text : kUnusedTexts) {
    texts_[index++] = text;
  }
}

std::string typed_name(std::string_view text) {
  std::string name;
  for (char byte : text) {
    if (byte != ' ') {
      name.push_back(byte);
    }
  }
  return name;
}

}  // namespace verdanix
