#include "basic/applesoft/keyword_table.h"

#include <gtest/gtest.h>

#include <string>

namespace verdanix {
namespace {

// Every code's text, written out here apart from the table under test.
constexpr const char* kDescribedTexts[KeywordTable::kCodeCount] = {
    " END ",     " FOR ",    " NEXT ",    " DATA ",
    " INPUT ",   " DEL ",    " DIM ",     " READ ",  // 128 to 135
    " GR ",      " TEXT ",   " PR#",      " IN# ",
    " CALL ",    " PLOT ",   " HLIN ",    " VLIN ",  // 136 to 143
    " HGR2 ",    " HGR ",    " HCOLOR= ", " HPLOT ",
    " DRAW ",    " XDRAW ",  " HTAB ",    " HOME ",  // 144 to 151
    " ROT= ",    " SCALE= ", " SHLOAD ",  " TRACE ",
    " NOTRACE ", " NORMAL ", " INVERSE ", " FLASH ",  // 152 to 159
    " COLOR= ",  " POP ",    " VTAB ",    " HIMEM: ",
    " LOMEM: ",  " ONERR ",  " RESUME ",  " RECALL ",  // 160 to 167
    " STORE ",   " SPEED= ", " LET ",     " GOTO ",
    " RUN ",     " IF ",     " RESTORE ", " & ",  // 168 to 175
    " GOSUB ",   " RETURN ", " REM ",     " STOP ",
    " ON ",      " WAIT ",   " LOAD ",    " SAVE ",  // 176 to 183
    " DEF ",     " POKE ",   " PRINT ",   " CONT ",
    " LIST ",    " CLEAR ",  " GET ",     " NEW ",  // 184 to 191
    " TAB(",     " TO ",     " FN ",      " SPC( ",
    " THEN ",    " AT ",     " NOT ",     " STEP ",  // 192 to 199
    " + ",       " - ",      " * ",       " / ",
    " ^ ",       " AND ",    " OR ",      " > ",  // 200 to 207
    " = ",       " < ",      " SGN ",     " INT ",
    " ABS ",     " USR ",    " FRE ",     " SCRN( ",  // 208 to 215
    " PDL ",     " POS ",    " SQR ",     " RND ",
    " LOG ",     " EXP ",    " COS ",     " SIN ",  // 216 to 223
    " TAN ",     " ATN ",    " PEEK",     " LEN ",
    " STR$ ",    " VAL",     " ASC",      " CHR$ ",  // 224 to 231
    " LEFT$",    " RIGHT$",  " MID$",     " u235 ",
    " u236 ",    " u237 ",   " u238 ",    " u239 ",  // 232 to 239
    " u240 ",    " u241 ",   " u242 ",    " u243 ",
    " u244 ",    " u245 ",   " u246 ",    " u247 ",  // 240 to 247
    " u248 ",    " u249 ",   " u250 ",    " u251 ",
    " u252 ",    " u253 ",   " u254 ",    " u255 ",  // 248 to 255
};

TEST(KeywordTable, EveryTextIsTheDescribedOne) {
  const KeywordTable table;
  for (int code = KeywordTable::kFirstCode; code <= 255; ++code) {
    EXPECT_EQ(kDescribedTexts[code - KeywordTable::kFirstCode],
              table.text(static_cast<std::uint8_t>(code)))
        << code;
  }
}

TEST(KeywordTable, EveryCodeHasAPlainAsciiTextWithALeadingBlank) {
  const KeywordTable table;
  for (int code = 128; code <= 255; ++code) {
    const std::string_view text = table.text(static_cast<std::uint8_t>(code));
    ASSERT_GE(text.size(), 2u) << code;
    EXPECT_EQ(' ', text.front()) << code;
    for (char c : text) {
      EXPECT_TRUE(c >= 32 && c < 127) << code;
    }
  }
  for (int code = 235; code <= 255; ++code) {
    EXPECT_EQ(" u" + std::to_string(code) + " ", table.text(static_cast<std::uint8_t>(code)));
  }
}

}  // namespace
}  // namespace verdanix
