// Text back to the program Applesoft would store: typed lines by Applesoft's own rules, a
// listing by the keyword texts it shows, and the round trip over whole programs.
#include "applesoft/tokeniser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "applesoft/listing.h"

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
  EXPECT_NE(too_long.error.find("more than the 32750 verdanix reads"), std::string::npos);
  EXPECT_EQ(too_long.error_row, 4000U);  // the last row, the text's own last LF no row of its own
  const TokenisedProgram warned = tokenise("64000 END\n10 " + std::string(240, 'A') + "\n");
  EXPECT_EQ(warned.error, "");
  ASSERT_EQ(warned.warnings.size(), 2u);
  EXPECT_EQ(warned.warnings[0].rfind("line 1: line number 64000 is above 63999", 0), 0u);
  EXPECT_EQ(warned.warnings[1].rfind("line 2: longer than the 239", 0), 0u);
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
