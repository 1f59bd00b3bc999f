// The listing text, byte for byte as the machine's LIST prints it: the number in 5 columns,
// the token texts, the blanks by LIST's rules, strings and remarks as stored.
#include "basic/integer/listing.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>

#include "basic/integer/made_program.h"

namespace verdanix::integer_basic {
namespace {

using namespace made;  // NOLINT(google-build-using-namespace): the made pieces read as a line

struct MadeLine {
  std::string bytes;
  std::string listed;
  // A failing case names itself by the text it should list.
  friend void PrintTo(const MadeLine& made, std::ostream* out) {
    *out << testing::PrintToString(made.listed);
  }
};

std::string listed(const std::string& line_bytes) {
  return listing_text(line_bytes);
}

// Each case is named by its place and the text it lists, letters and digits only.
std::string case_name(const testing::TestParamInfo<MadeLine>& info) {
  std::string name = std::to_string(info.index);
  for (const char character : info.param.listed) {
    const bool alphanumeric = std::isalnum(static_cast<unsigned char>(character)) != 0;
    if (alphanumeric || name.back() != '_') {
      name += alphanumeric ? character : '_';
    }
  }
  return name;
}

class ListingOf : public testing::TestWithParam<MadeLine> {};

TEST_P(ListingOf, IsWhatTheMachinePrints) {
  EXPECT_EQ(listed(GetParam().bytes), GetParam().listed + "\r\n");
}

// The examples as the machine lists them, and a case for each blank rule.
INSTANTIATE_TEST_SUITE_P(
    BlankRules, ListingOf,
    testing::Values(
        // 24 X= PEEK (1)+ RND (5)+ SGN (-1)+ ABS (2)+ PDL (0)+ LEN(A$)+ ASC(A$)+ SCRN(1,2)
        MadeLine{line(24, name("X") + tokens({kLet, kPeek, kOpen}) + number(1) +
                              tokens({kClose, kPlus, kRnd, kOpen}) + number(5) +
                              tokens({kClose, kPlus, kSgn, kOpen, kUnaryMinus}) + number(1) +
                              tokens({kClose, kPlus, kAbs, kOpen}) + number(2) +
                              tokens({kClose, kPlus, kPdl, kOpen}) + number(0) +
                              tokens({kClose, kPlus, kLen}) + name("A") +
                              tokens({kDollar, kClose, kPlus, kAsc}) + name("A") +
                              tokens({kDollar, kClose, kPlus, kScrn}) + number(1) +
                              tokens({kComma}) + number(2) + tokens({kClose})),
                 "   24 X= PEEK (1)+ RND (5)+ SGN (-1)+ ABS (2)+ PDL (0)+ LEN(A$)+ ASC(A$)+ "
                 "SCRN(1,2)"},
        // 25 X= NOT 1+(2*3)/4-5 MOD 6 ^ 2:Y=-X:Z=+X
        MadeLine{
            line(25, name("X") + tokens({kLet, kNot}) + number(1) + tokens({kPlus, kOpen}) +
                         number(2) + tokens({kTimes}) + number(3) + tokens({kClose, kDivide}) +
                         number(4) + tokens({kMinus}) + number(5) + tokens({kMod}) + number(6) +
                         tokens({kPower}) + number(2) + tokens({kColon}) + name("Y") +
                         tokens({kLet, kUnaryMinus}) + name("X") + tokens({kColon}) + name("Z") +
                         tokens({kLet, kUnaryPlus}) + name("X")),
            "   25 X= NOT 1+(2*3)/4-5 MOD 6 ^ 2:Y=-X:Z=+X"},
        // 27 POKE 1,2: CALL -936: TAB 5: VTAB 10
        MadeLine{
            line(27, tokens({kPoke}) + number(1) + tokens({0x65}) + number(2) +
                         tokens({kColon, kCall, kUnaryMinus}) + number(936) +
                         tokens({kColon, kTab}) + number(5) + tokens({kColon, kVtab}) + number(10)),
            "   27 POKE 1,2: CALL -936: TAB 5: VTAB 10"},
        // 31 TRACE : NOTRACE : DSP X: DSP A$: NODSP X: NODSP A$
        MadeLine{
            line(31, tokens({kTrace, kColon, kNotrace, kColon, kDsp}) + name("X") +
                         tokens({kColon, kDsp}) + name("A") + tokens({kDollar, kColon, kNodsp}) +
                         name("X") + tokens({kColon, kNodsp}) + name("A") + tokens({kDollar})),
            "   31 TRACE : NOTRACE : DSP X: DSP A$: NODSP X: NODSP A$"},
        // END keeps its trailing blank at the end of the line.
        MadeLine{line(29, tokens({kText, kColon, kGr, kColon, kEnd})), "   29 TEXT : GR : END "},
        // Direct commands stored in a line list as any token; the line number 0 in 5 columns.
        MadeLine{line(0, tokens({kHimem}) + number(8192) + tokens({kColon, kLomem}) + number(2048)),
                 "    0 HIMEM:8192: LOMEM:2048"},
        MadeLine{line(32767, name("A") + tokens({kLet}) + number(1)), "32767 A=1"},
        MadeLine{line(65535, tokens({kEnd})), "65535 END "},
        // T1 and T2 never double a blank.
        MadeLine{line(10, tokens({kPrint, kPeek, kOpen}) + number(1) + tokens({kClose})),
                 "   10 PRINT PEEK (1)"},
        MadeLine{line(10, tokens({kIf}) + name("A") + tokens({kThen, kPrint})),
                 "   10 IF A THEN PRINT "},
        MadeLine{line(10, name("A") + tokens({kAnd}) + name("B")), "   10 A AND B"},
        // Only rule V or T1 puts a blank after the line number.
        MadeLine{line(10, tokens({kClose, kAnd})), "   10) AND "},
        MadeLine{line(10, tokens({kColon, kPrNumber}) + number(6)), "   10: PR#6"},
        MadeLine{line(10, tokens({kPrint, kGoto}) + number(10)), "   10 PRINT GOTO 10"},
        MadeLine{line(10, tokens({0x66}) + number(3)), "   10 COLOR=3"},
        // T3: the stored blank of $41 only right after a keyword's trailing blank.
        MadeLine{line(10, tokens({kPrint, 0x41})), "   10 PRINT  $"},
        MadeLine{line(10, name("A") + tokens({0x41})), "   10 A$"},
        MadeLine{line(10, tokens({0x41})), "   10$"},
        MadeLine{line(10, tokens({kColon, 0x41})), "   10:$"},
        // S: strings and remarks as stored; the closing quote follows T1 and T2.
        MadeLine{line(10, tokens({kPrint}) + quoted("HI") + tokens({kColon, kGoto}) + number(10)),
                 "   10 PRINT \"HI\": GOTO 10"},
        MadeLine{line(10, tokens({kIf}) + quoted("X") + tokens({kThen}) + number(10)),
                 "   10 IF \"X\" THEN 10"},
        MadeLine{line(10, remark("  X")), "   10 REM   X"},
        MadeLine{line(10, remark("")), "   10 REM "},
        MadeLine{line(10, tokens({kPrint}) + quoted("")), "   10 PRINT \"\""}),
    case_name);

// A string's or a remark's control characters are the bytes they are: $87 is Ctrl-G (7),
// $80 is 0, $FF is 127; lower case stays lower case.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, ListingOf,
    testing::Values(MadeLine{line(10, tokens({kPrint}) + quoted("A\x07"
                                                                "B\x04")),
                             "   10 PRINT \"A\x07"
                             "B\x04\""},
                    MadeLine{line(10, tokens({kPrint, 0x28, 0x80, 0xFF, 0xE1, 0x29})),
                             std::string("   10 PRINT \"\0\x7F"
                                         "a\"",
                                         17)},
                    MadeLine{line(10, remark("\x0D"
                                             "X\x1B")),
                             "   10 REM \x0DX\x1B"}),
    case_name);

// Numbers print unsigned with no padding, whatever their lead byte; a lead byte of $80
// reads as the line's start, so a name after it gets the opening blank.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ListingOf,
    testing::Values(MadeLine{line(10, tokens({kGoto}) + number(65535)), "   10 GOTO 65535"},
                    MadeLine{line(10, tokens({kGoto}) + number(7, 0xBF)), "   10 GOTO 7"},
                    MadeLine{line(10, tokens({kGoto}) + number(300, 0x81)), "   10 GOTO 300"},
                    MadeLine{line(10, number(5, 0x80) + name("A")), "   105 A"},
                    MadeLine{line(10, tokens({kGoto}) + number(5, 0x80) + name("A")),
                             "   10 GOTO 5 A"},
                    MadeLine{line(10, tokens({kGoto}) + number(5) + name("A")), "   10 GOTO 5A"},
                    MadeLine{line(10, number(12)), "   1012"}),
    case_name);

// A name takes every byte from $80 up after its first: digits and anything else, up to
// the first byte below $80.
INSTANTIATE_TEST_SUITE_P(
    Names, ListingOf,
    testing::Values(MadeLine{line(10, name("AB12") + tokens({kLet}) + number(1)), "   10 AB12=1"},
                    // $B1 $0C $00: the digit joins the name, then CLR and HIMEM:.
                    MadeLine{line(10, name("A") + number(12)), "   10 A1 CLR HIMEM:"},
                    MadeLine{line(10, tokens({kPrint}) + name("X") + quoted("Y")),
                             "   10 PRINT X\"Y\""}),
    case_name);

// Every token between two variables: its text, and its blanks by T1 and T2.
TEST(ListingOf, EveryTokenBetweenTwoVariables) {
  // The machine's texts, $00 to $7F ($01 ends the line and has none).
  const std::array<const char*, 128> texts = {
      "HIMEM:", "",       "_",     ":",      "LOAD",  "SAVE",    "CON",  "RUN",    "RUN",
      "DEL",    ",",      "NEW",   "CLR",    "AUTO",  ",",       "MAN",  "HIMEM:", "LOMEM:",
      "+",      "-",      "*",     "/",      "=",     "#",       ">=",   ">",      "<=",
      "<>",     "<",      "AND",   "OR",     "MOD",   "^",       "+",    "(",      ",",
      "THEN",   "THEN",   ",",     ",",      "\"",    "\"",      "(",    "!",      "!",
      "(",      "PEEK",   "RND",   "SGN",    "ABS",   "PDL",     "RNDX", "(",      "+",
      "-",      "NOT",    "(",     "=",      "#",     "LEN(",    "ASC(", "SCRN(",  ",",
      "(",      "$",      " $",    "(",      ",",     ",",       ";",    ";",      ";",
      ",",      ",",      ",",     "TEXT",   "GR",    "CALL",    "DIM",  "DIM",    "TAB",
      "END",    "INPUT",  "INPUT", "INPUT",  "FOR",   "=",       "TO",   "STEP",   "NEXT",
      ",",      "RETURN", "GOSUB", "REM",    "LET",   "GOTO",    "IF",   "PRINT",  "PRINT",
      "PRINT",  "POKE",   ",",     "COLOR=", "PLOT",  ",",       "HLIN", ",",      "AT",
      "VLIN",   ",",      "AT",    "VTAB",   "=",     "=",       ")",    ")",      "LIST",
      ",",      "LIST",   "POP",   "NODSP",  "NODSP", "NOTRACE", "DSP",  "DSP",    "TRACE",
      "PR#",    "IN#"};
  for (unsigned token = 0; token < 128; ++token) {
    if (token == 0x01 || token == 0x28 || token == 0x5D) {
      continue;  // the end of the line; a quote and REM take the name after them as text
    }
    std::string text = texts[token];
    if (token == 0x41) {
      text = "$";  // T3: after a name the stored blank is skipped
    }
    const bool letter_first = text[0] >= '@' && text[0] <= '_';
    const bool letter_last = text.back() >= '@' && text.back() <= '_';
    const std::string expected =
        "   10 A" + std::string(letter_first ? " " : "") + text + (letter_last ? " " : "") + "B";
    SCOPED_TRACE(token);
    EXPECT_EQ(listed(line(10, name("A") + tokens({static_cast<unsigned char>(token)}) + name("B"))),
              expected + "\r\n");
  }
  EXPECT_EQ(listed(line(10, name("A") + quoted("B"))), "   10 A\"B\"\r\n");
  EXPECT_EQ(listed(line(10, name("A") + remark("B"))), "   10 A REM B\r\n");
}

// On a terminal a control character shows as its Control Picture, never raw.
TEST(TerminalText, ShowsControlCharactersVisibly) {
  EXPECT_EQ(terminal_text("   10 PRINT \"HI\""), "   10 PRINT \"HI\"");
  EXPECT_EQ(terminal_text("A\x07"
                          "B"),
            "A\xE2\x90\x87"
            "B");  // U+2407
  EXPECT_EQ(terminal_text(std::string("\x01\x1B\x1F\x7F", 4)),
            "\xE2\x90\x81\xE2\x90\x9B\xE2\x90\x9F\xE2\x90\xA1");  // U+2401, 241B, 241F, 2421
  EXPECT_EQ(terminal_text(std::string("A\0", 2)),
            "A\xE2\x9F\xA6"
            "00\xE2\x9F\xA7");
  // A byte from 128 up (a string byte stored below $80) could be a C1 control: escaped.
  EXPECT_EQ(terminal_text("\x9B"
                          "A"),
            "\xE2\x9F\xA6"
            "9B\xE2\x9F\xA7"
            "A");
  const std::string program = line(10, remark("\x0DX"));
  std::string shown;
  for_each_listing_line(
      program, [&](const ProgramLine&, std::string_view text) { shown = terminal_text(text); });
  EXPECT_EQ(shown, "   10 REM \xE2\x90\x8DX");
}

}  // namespace
}  // namespace verdanix::integer_basic
