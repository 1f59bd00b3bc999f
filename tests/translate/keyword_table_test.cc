#include "translate/keyword_table.h"

#include <gtest/gtest.h>

#include <string>

namespace verdanix {
namespace {

TEST(KeywordTable, TextsCarryTheirOwnSpacing) {
  const KeywordTable table;
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {128, " END "},    {138, " PR#"},   {146, " HCOLOR= "}, {160, " COLOR= "}, {163, " HIMEM: "},
      {164, " LOMEM: "}, {171, " GOTO "}, {175, " & "},       {178, " REM "},    {186, " PRINT "},
      {192, " TAB("},    {195, " SPC( "}, {200, " + "},       {201, " - "},      {202, " * "},
      {203, " / "},      {204, " ^ "},    {205, " AND "},     {206, " OR "},     {207, " > "},
      {208, " = "},      {209, " < "},    {215, " SCRN( "},   {226, " PEEK"},    {229, " VAL"},
      {230, " ASC"},     {231, " CHR$ "}, {232, " LEFT$"},    {233, " RIGHT$"},  {234, " MID$"},
      {235, " u235 "},   {255, " u255 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, table.text(static_cast<std::uint8_t>(c.code))) << c.code;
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
