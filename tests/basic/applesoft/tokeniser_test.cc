// Text back to the program Applesoft would store: typed lines by Applesoft's own rules, a
// listing by the keyword texts it shows, and the round trip over whole programs.
#include "basic/applesoft/tokeniser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "basic/applesoft/listing.h"

namespace verdanix {
namespace {

// The statement bytes of the first line of the image.
std::string first_statement(const std::string& image) {
  return image.substr(4, image.find('\0', 4) - 4);
}

struct Typed {
  const char* text;
  std::string stored;
};

TEST(Tokenise, TypedLinesAreStoredAsApplesoftStoresThem) {
  const Typed cases[] = {
      {"10 PRINT \"HI\"", "\xBA\"HI\""},
      {"10 ?\"HI\"", "\xBA\"HI\""},  // ? is PRINT
      {"10 goto 20",
       "\xAB"
       "20"},                                   // capitals outside strings
      {"10 PRINT \"lower\"", "\xBA\"lower\""},  // kept inside them
      {"10 G O T O 20",
       "\xAB"
       "20"},  // blanks inside a keyword are dropped
      {"10 FOR I = ATO 5",
       "\x81I\xD0"
       "A\xC1"
       "5"},                              // AT before O is A and then TO
      {"10 X = ATN(1)", "X\xD0\xE1(1)"},  // AT before N is ATN
      {"10 X = A TN(1)", "X\xD0\xE1(1)"},
      {"10 PRINT AT", "\xBA\xC5"},
      // The byte right after AT decides, a blank too: then it stays AT.
      {"10 PRINT AT N", "\xBA\xC5N"},
      {"10 PRINT AT O", "\xBA\xC5O"},
      {"10 DRAW 1 AT5,5",
       "\x94"
       "1\xC5"
       "5,5"},
      {"10 FOR I = A TO 5",
       "\x81I\xD0"
       "A\xC1"
       "5"},
      {"10 FOR I = A T O 5", "\x81I\xD0\xC5O5"},
      {"10 DATA  1, 2 ,\"A B\":PRINT", "\x83  1, 2 ,\"A B\":\xBA"},  // DATA kept to the :
      {"10 REM  HI THERE: PRINT", "\xB2  HI THERE: PRINT"},          // REM to the end
      {"10 ONERR GOTO 100",
       "\xA5\xAB"
       "100"},  // the longest keyword
      {"10 HGR2", "\x90"},
      {"10 A$=\"X", "A$\xD0\"X"},  // a string open to the end
  };
  for (const Typed& typed : cases) {
    const TokenisedProgram program = tokenise(typed.text);
    EXPECT_EQ(program.error, "") << typed.text;
    EXPECT_FALSE(program.was_listing) << typed.text;
    EXPECT_EQ(first_statement(program.image), typed.stored) << typed.text;
  }
}

TEST(Tokenise, LinesGoInNumberOrderTheLastOfANumberKept) {
  const TokenisedProgram program = tokenise("20 END\n10 PRINT 1\r\n20 STOP\n\n");
  ASSERT_EQ(program.error, "");
  EXPECT_EQ(program.image, std::string("\x08\x08\x0A\x00\xBA"
                                       "1\x00\x0E\x08\x14\x00\xB3\x00\x00\x00",
                                       15));
}

TEST(Tokenise, AListingsOwnSpacingIsTakenBackOut) {
  const TokenisedProgram program = tokenise(" 10  DATA  1,2\r\n 20  REM  HI\r\n");
  ASSERT_EQ(program.error, "");
  EXPECT_TRUE(program.was_listing);
  EXPECT_EQ(program.image.substr(4, 5), "\x83 1,2");
  EXPECT_EQ(program.image.substr(14, 4), "\xB2 HI");
}

struct Bad {
  std::string text;
  std::size_t row;
  const char* error;
};

TEST(Tokenise, BadTextIsRefusedWithItsRow) {
  const Bad cases[] = {
      {"10 PRINT\nPRINT\n", 2, "no line number"},
      {"65536 END\n", 1, "a line number above 65535"},
      {std::string("10 PRINT\n20 \0\n", 14), 2, "a NUL byte"},
  };
  for (const Bad& bad : cases) {
    const TokenisedProgram program = tokenise(bad.text);
    EXPECT_EQ(program.error, bad.error);
    EXPECT_EQ(program.error_row, bad.row);
    EXPECT_EQ(program.image, "");
  }
  std::string huge;
  for (int line = 0; line < 4000; ++line) {
    huge += std::to_string(line) + " PRINT \"0123456789\"\n";
  }
  const TokenisedProgram too_long = tokenise(huge);
  EXPECT_EQ(too_long.error.substr(0, 21), "the program would be ");
  EXPECT_GT(too_long.past_read_limit, 32750U);
  EXPECT_TRUE(too_long.image.empty());
  EXPECT_EQ(too_long.error_row, 4000U);  // the last row, the text's own last LF no row of its own
  const TokenisedProgram warned = tokenise("64000 END\n10 " + std::string(240, 'A') + "\n");
  EXPECT_EQ(warned.error, "");
  ASSERT_EQ(warned.warnings.size(), 2u);
  EXPECT_EQ(warned.warnings[0].rfind("line 1: line number 64000 is above 63999", 0), 0u);
  EXPECT_EQ(warned.warnings[1].rfind("line 2: longer than the 239", 0), 0u);
}

// What a text is read as: a listing, typed lines or no program at all.
struct Read {
  std::string text;
  const char* outcome;  ///< "listing", "typed", or the error after "line N: "
  std::size_t row;      ///< the error's row, or the row a warning names
  std::string stored;   ///< the first line's statement, or a warning's words after "line N: "
};

TEST(Tokenise, EachTextIsReadAsWhatItIs) {
  const Read cases[] = {
      {" 10  PRINT \"HI\"", "listing", 0, "\xBA\"HI\""},
      {" 10 PRINT \"HI\"", "typed", 0, "\xBA\"HI\""},  // one blank is no listing's spacing
      {" 10 X=1", "typed", 0,
       "X\xD0"
       "1"},
      {" 10 x = 1", "typed", 0,
       "X\xD0"
       "1"},  // lower case in code: typed
      {" 10 A B = 1", "typed", 0,
       "AB\xD0"
       "1"},  // a blank in code: typed
      {" 10 A = 1", "listing", 0,
       "A\xD0"
       "1"},  // read either way alike
      {" 10  PRINT \"HI\"\n 20 GOTO 10", "typed", 0, "\xBA\"HI\""},
      {"10 PRINT \"␄BLOAD X\"", "typed", 0,
       "\xBA\"\x04"
       "BLOAD X\""},  // escapes typed too
      {"10 PRINT \"⟦BA⟧\"", "typed", 0, "\xBA\"\xBA\""},
      {"10 PRINT \xE2\x80\x9CSMART\xE2\x80\x9D",
       "the character U+201C, which no Applesoft program holds", 1, ""},
      {"10 REM\n20 PRINT \"caf\xC3\xA9\"", "the character U+00E9, which no Applesoft program holds",
       2, ""},
      {"10 PRINT \"caf\xE9\"", "the byte $E9, which is no UTF-8 text", 1, ""},
      {std::string("\xFF\xFE"
                   "1\0"
                   "0\0 \0E\0N\0D\0",
                   14),
       "the byte $FF, which is no UTF-8 text", 1, ""},  // UTF-16
      {"10 PRINT \"\xF0\x9F\x98\x80\"", "the character U+1F600, which no Applesoft program holds",
       1, ""},
      {"10 PRINT ⟦00⟧", "the escape of a 0 byte, which ends a line and is never in one", 1, ""},
      {"10 PRINT ⟦4G⟧", "U+27E6 without two hex digits (0-9, A-F) and U+27E7 after it", 1, ""},
      {"10 PRINT \xE2\x90\x80", "the character U+2400, which no Applesoft program holds", 1, ""},
      // A listing keeps a repeated number where it stands; typed lines keep the last.
      {" 20  END \r\n 10  PRINT \r\n 20  STOP \r\n", "listing", 3,
       "line number 20 again, as the listing has it: both kept, in the order listed"},
      {"20 END\n10 PRINT\n20 STOP\n", "typed", 3,
       "line number 20 again: it replaces line 1, as Applesoft does"},
  };
  for (const Read& read : cases) {
    SCOPED_TRACE(read.text);
    const TokenisedProgram program = tokenise(read.text);
    const std::string outcome = read.outcome;
    if (outcome != "listing" && outcome != "typed") {
      EXPECT_EQ(program.error, outcome);
      EXPECT_EQ(program.error_row, read.row);
      EXPECT_EQ(program.image, "");
      continue;
    }
    ASSERT_EQ(program.error, "");
    EXPECT_EQ(program.was_listing, outcome == "listing");
    if (read.row == 0) {
      EXPECT_EQ(first_statement(program.image), read.stored);
      EXPECT_TRUE(program.warnings.empty());
    } else {
      ASSERT_EQ(program.warnings.size(), 1u);
      EXPECT_EQ(program.warnings[0], "line " + std::to_string(read.row) + ": " + read.stored);
    }
  }
  // The listing's lines as listed, the typed ones in number order.
  EXPECT_EQ(tokenise(" 20  END \r\n 10  PRINT \r\n 20  STOP \r\n").image,
            std::string("\x07\x08\x14\x00\x80\x00\x0D\x08\x0A\x00\xBA\x00"
                        "\x13\x08\x14\x00\xB3\x00\x00\x00",
                        20));
}

// Applesoft takes at most 239 characters typed at its prompt; a row one longer is warned
// of, whatever ends it. A listing's rows are no typed lines, however long.
TEST(Tokenise, OnlyATypedRowPast239CharactersIsWarnedOf) {
  struct Row {
    std::string text;
    bool warned;
  };
  const std::string typed_239 = "10 REM" + std::string(233, 'A');
  const Row rows[] = {
      {typed_239, false},
      {typed_239 + "\r\n", false},
      {typed_239 + "A", true},
      {"  " + typed_239.substr(0, 237), false},  // leading blanks are typed too
      {"  " + typed_239.substr(0, 238), true},
      {" 10  REM " + std::string(300, 'A') + "\r\n", false},
  };
  for (const Row& row : rows) {
    const TokenisedProgram program = tokenise(row.text);
    ASSERT_EQ(program.error, "") << row.text.size();
    ASSERT_EQ(program.warnings.size(), row.warned ? 1U : 0U) << row.text.size();
    if (row.warned) {
      EXPECT_EQ(program.warnings[0],
                "line 1: longer than the 239 characters Applesoft takes typed");
    }
  }
}

// A program of random lines whose listing holds it whole: keywords and plain characters in
// code (no blank, no lower case, no byte 235 and up), strings without keyword bytes.
std::string random_program(std::mt19937& random) {
  std::string image;
  const std::string plain = "ABCXYZ0123456789$%(),;.";
  unsigned number = 0;
  for (int line = 0; line < 40; ++line) {
    number += 1 + random() % 50;
    std::string statement;
    for (int piece = 0; piece < 12; ++piece) {
      const unsigned kind = random() % 4;
      if (kind == 0) {
        statement.push_back(static_cast<char>(0x80 + random() % 107));
      } else if (kind == 1) {
        statement += "\"STR " + std::string(1, plain[random() % plain.size()]) + "\"";
      } else {
        statement.push_back(plain[random() % plain.size()]);
      }
    }
    // A DATA or REM statement holds what follows; keep them out of the middle.
    for (char& byte : statement) {
      if (byte == '\x83' || byte == '\xB2') {
        byte = 'Q';
      }
    }
    const std::size_t next = image.size() + 4 + statement.size() + 1;
    const unsigned link = 0x0801 + static_cast<unsigned>(next);
    image += {static_cast<char>(link & 0xFF), static_cast<char>(link >> 8),
              static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
    image += statement + '\0';
  }
  return image + std::string(2, '\0');
}

TEST(Tokenise, AListingHoldingTheProgramWholeGivesItBackByteForByte) {
  std::ifstream demo(VERDANIX_SOURCE_DIR "/examples/DEMO.BAS", std::ios::binary);
  const std::string example((std::istreambuf_iterator<char>(demo)), {});
  ASSERT_FALSE(example.empty());
  std::mt19937 random(1986);
  std::vector<std::string> programs = {example};
  for (int count = 0; count < 50; ++count) {
    programs.push_back(random_program(random));
  }
  for (const std::string& program : programs) {
    const std::string listing = listing_text(program).text;
    const TokenisedProgram back = tokenise(listing);
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.was_listing);
    EXPECT_EQ(back.image, program);
    EXPECT_EQ(listing_text(back.image).text, listing);  // and so a fixed point
  }
}

}  // namespace
}  // namespace verdanix
