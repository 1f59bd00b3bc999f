// The lossless listing: laid out as the listing, every byte kept, and tokenise gives the
// program back from it byte for byte, for programs no typing could make.
#include "basic/applesoft/lossless_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "basic/applesoft/tokeniser.h"

namespace verdanix {
namespace {

// One line's record, linked as if it began at `at` within an image for $0801.
std::string record(std::size_t at, unsigned number, const std::string& statement) {
  const auto link = static_cast<unsigned>(0x0801 + at + 4 + statement.size() + 1);
  return std::string{static_cast<char>(link & 0xFF), static_cast<char>(link >> 8),
                     static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)} +
         statement + '\0';
}

struct Line {
  unsigned number;
  std::string statement;
};

std::string image_of(const std::vector<Line>& lines) {
  std::string image;
  for (const Line& line : lines) {
    image += record(image.size(), line.number, line.statement);
  }
  return image + std::string(2, '\0');
}

struct Shown {
  std::string statement;  ///< the stored bytes
  const char* text;       ///< how the lossless listing shows them after " 10 "
};

TEST(LosslessListing, ShowsWhatTheListingDropsOrChangesAsEscapes) {
  const Shown cases[] = {
      {"\xBA\"\x04"
       "BLOAD X\"",
       " PRINT \"␄BLOAD X\""},                              // Ctrl-D in a string
      {"\xBA\"A\x7F\x1F\"", " PRINT \"A␡␟\""},              // DEL and 31, shown by the listing
      {"\xBA\"\xBA\xEB\"", " PRINT \"⟦BA⟧⟦EB⟧\""},          // keyword bytes in a string
      {"\xB2 GOTO\xAB\x0D", " REM  GOTO⟦AB⟧␍"},             // in REM: a keyword byte, a CR
      {"\x83 A\xBA:\xBA", " DATA  A⟦BA⟧: PRINT "},          // DATA up to its colon
      {"\x83\"A:\xBA\":\xBA", " DATA \"A:⟦BA⟧\": PRINT "},  // a quoted colon keeps DATA going
      {"\xEB", " u235 "},                                   // in code as the listing names it
      {"A B", "A⟦20⟧B"},                                    // a blank stored in code
      {"ab?", "⟦61⟧⟦62⟧⟦3F⟧"},                              // lower case and ? in code
      {"PRINT", "PRIN⟦54⟧"},                                // letters spelling keywords...
      {"SCORE", "SCO⟦52⟧E"},                                // ...each loses its last letter
      {"TOTO", "T⟦4F⟧T⟦4F⟧"},
      {"", ""},
  };
  for (const Shown& shown : cases) {
    const std::string image = image_of({{10, shown.statement}});
    const LosslessListing lossless = lossless_listing_text(image);
    EXPECT_EQ(lossless.listing.text, std::string(" 10 ") + shown.text + "\r\n") << shown.text;
    const TokenisedProgram back = tokenise(lossless.listing.text);
    EXPECT_EQ(back.error, "") << shown.text;
    EXPECT_TRUE(back.was_listing) << shown.text;
    EXPECT_EQ(back.image, image) << shown.text;
  }
}

TEST(LosslessListing, IsTheListingItselfForAProgramTheListingHoldsWhole) {
  std::ifstream demo(VERDANIX_SOURCE_DIR "/examples/DEMO.BAS", std::ios::binary);
  const std::string example((std::istreambuf_iterator<char>(demo)), {});
  ASSERT_FALSE(example.empty());
  EXPECT_EQ(lossless_listing_text(example).listing.text, listing_text(example).text);
  const std::string with_code = example + std::string("\x4C\x00\x60", 3);  // machine code
  const LosslessListing appended = lossless_listing_text(with_code);
  EXPECT_EQ(appended.listing.text, listing_text(example).text);
  EXPECT_EQ(appended.bytes_after_end, 3u);
}

// A statement of any bytes but 0, weighted to what the listing cannot show: control bytes,
// keyword bytes in strings, REM and DATA, 235-255, lower case, blanks, quotes and colons.
std::string random_statement(std::mt19937& random) {
  static const std::string awkward = " :\"?abzAPRINTGOTO,;()=+\x83\xB2\xBA\xAB";
  std::string statement;
  const unsigned length = random() % 24;
  for (unsigned at = 0; at < length; ++at) {
    const unsigned kind = random() % 5;
    const unsigned value = kind == 0   ? 1 + random() % 31
                           : kind == 1 ? 0x80 + random() % 128
                           : kind == 2
                               ? 1 + random() % 255
                               : static_cast<unsigned char>(awkward[random() % awkward.size()]);
    statement.push_back(static_cast<char>(value));
  }
  return statement;
}

// Lines with numbers in any order, some repeated, some with nothing after the number.
std::string random_image(std::mt19937& random) {
  std::vector<Line> lines;
  const unsigned count = random() % 30;
  for (unsigned line = 0; line < count; ++line) {
    const unsigned number = random() % 4 == 0 && !lines.empty()
                                ? lines[random() % lines.size()].number
                                : random() % 65536;
    lines.push_back({number, random() % 8 == 0 ? "" : random_statement(random)});
  }
  return image_of(lines);
}

TEST(LosslessListing, TokeniseGivesEveryProgramBackByteForByte) {
  std::mt19937 random(2027);
  for (int count = 0; count < 2000; ++count) {
    const std::string image = random_image(random);
    const std::string text = lossless_listing_text(image).listing.text;
    const TokenisedProgram back = tokenise(text);
    ASSERT_EQ(back.error, "") << text;
    ASSERT_EQ(back.image, image) << text;
    ASSERT_EQ(lossless_listing_text(back.image).listing.text, text);
  }
}

}  // namespace
}  // namespace verdanix
