#include "basic/integer/tokens.h"

#include <array>

namespace verdanix::integer_basic {
namespace {

// Several tokens share a text: the tokeniser picks one by the place it stands in, LIST
// prints them alike.
constexpr std::array<std::string_view, 128> kTokenTexts = {
    "HIMEM:", "",       "_",       ":",      "LOAD",  "SAVE",  "CON",    "RUN",   // $00
    "RUN",    "DEL",    ",",       "NEW",    "CLR",   "AUTO",  ",",      "MAN",   // $08
    "HIMEM:", "LOMEM:", "+",       "-",      "*",     "/",     "=",      "#",     // $10
    ">=",     ">",      "<=",      "<>",     "<",     "AND",   "OR",     "MOD",   // $18
    "^",      "+",      "(",       ",",      "THEN",  "THEN",  ",",      ",",     // $20
    "\"",     "\"",     "(",       "!",      "!",     "(",     "PEEK",   "RND",   // $28
    "SGN",    "ABS",    "PDL",     "RNDX",   "(",     "+",     "-",      "NOT",   // $30
    "(",      "=",      "#",       "LEN(",   "ASC(",  "SCRN(", ",",      "(",     // $38
    "$",      " $",     "(",       ",",      ",",     ";",     ";",      ";",     // $40
    ",",      ",",      ",",       "TEXT",   "GR",    "CALL",  "DIM",    "DIM",   // $48
    "TAB",    "END",    "INPUT",   "INPUT",  "INPUT", "FOR",   "=",      "TO",    // $50
    "STEP",   "NEXT",   ",",       "RETURN", "GOSUB", "REM",   "LET",    "GOTO",  // $58
    "IF",     "PRINT",  "PRINT",   "PRINT",  "POKE",  ",",     "COLOR=", "PLOT",  // $60
    ",",      "HLIN",   ",",       "AT",     "VLIN",  ",",     "AT",     "VTAB",  // $68
    "=",      "=",      ")",       ")",      "LIST",  ",",     "LIST",   "POP",   // $70
    "NODSP",  "NODSP",  "NOTRACE", "DSP",    "DSP",   "TRACE", "PR#",    "IN#",   // $78
};

}  // namespace

std::string_view token_text(unsigned char token) {
  return kTokenTexts[token & 0x7F];
}

bool is_direct_command(unsigned char token) {
  constexpr unsigned char kLastDirectCommand = 0x11;
  return token == 0x00 || token == 0x02 || (token >= 0x04 && token <= kLastDirectCommand);
}

}  // namespace verdanix::integer_basic
