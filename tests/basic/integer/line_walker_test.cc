// The walk LIST makes: the $01 where a token may stand ends a line, whatever its length
// byte says; the next line starts right after it; a zero length byte ends the program; the
// program's end cuts a line; and no input, however long or hostile, is read past or slowly.
#include "basic/integer/line_walker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "basic/integer/listing.h"
#include "basic/integer/made_program.h"
#include "basic/integer/program_report.h"

namespace verdanix::integer_basic {
namespace {

using namespace made;  // NOLINT(google-build-using-namespace): the made pieces read as a line

std::vector<ProgramLine> walked(std::string_view program) {
  std::vector<ProgramLine> lines;
  LineWalker walker(program);
  ProgramLine line;
  while (walker.next(line)) {
    lines.push_back(line);
  }
  EXPECT_FALSE(walker.next(line));  // the end stays the end
  return lines;
}

TEST(LineWalker, FindsEachLineByItsEndByte) {
  // $01 inside a number, a name's bytes and a string are no end of line.
  const std::string first = line(10, tokens({kGoto}) + number(257));  // 257 is $01 $01
  const std::string second = line(20, tokens({kPrint}) + quoted("A") + remark("B"));
  const std::string program = first + second;
  const std::vector<ProgramLine> lines = walked(program);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 10);
  EXPECT_EQ(lines[0].end, first.size());
  EXPECT_EQ(lines[1].start, first.size());
  EXPECT_EQ(lines[1].items, tokens({kPrint}) + quoted("A") + remark("B"));
  EXPECT_FALSE(lines[0].cut || lines[0].length_misses() || lines[1].length_misses());
}

TEST(LineWalker, FollowsTheWalkNotTheLengthByte) {
  std::string program = line(10, remark("AB")) + line(20, tokens({kEnd}));
  program[0] = 2;  // a length byte that misses the $01
  const std::vector<ProgramLine> lines = walked(program);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].length_misses());
  EXPECT_EQ(lines[1].number, 20);
  EXPECT_EQ(listing_text(program), "   10 REM AB\r\n   20 END \r\n");
}

TEST(LineWalker, StopsAtAZeroLengthByte) {
  const std::string program = line(10, tokens({kEnd})) + std::string("\0\x05\x0A\x00\x51\x01", 6);
  LineWalker walker(program);
  ProgramLine line;
  ASSERT_TRUE(walker.next(line));
  EXPECT_FALSE(walker.next(line));
  EXPECT_TRUE(walker.ended_by_zero_length());
  EXPECT_EQ(walker.position(), program.size() - 6);
  EXPECT_EQ(listing_text(program), "   10 END \r\n");
}

TEST(LineWalker, ListsALineCutByTheEndAsFarAsItGoes) {
  struct Cut {
    std::string program;
    std::string listed;
  };
  const std::string whole = line(10, tokens({kEnd}));
  for (const Cut& cut : {
           // A name running into the end of the program.
           Cut{whole + line(20, name("ABC")).substr(0, 6), "   20 ABC"},
           Cut{whole + line(20, tokens({kPrint}) + quoted("HI")).substr(0, 6), "   20 PRINT \"H"},
           // A number missing its bytes is left out.
           Cut{whole + line(20, tokens({kGoto}) + number(100)).substr(0, 6), "   20 GOTO "},
           Cut{whole + line(20, remark("X")).substr(0, 3), "   20"},
           // Cut inside the header: no number, nothing listed.
           Cut{whole + line(20, remark("X")).substr(0, 2), ""},
       }) {
    SCOPED_TRACE(cut.listed);
    const std::vector<ProgramLine> lines = walked(cut.program);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].cut);
    EXPECT_FALSE(lines[1].length_misses());
    EXPECT_EQ(lines[1].end, cut.program.size());
    EXPECT_EQ(listing_text(cut.program),
              "   10 END \r\n" + (cut.listed.empty() ? "" : cut.listed + "\r\n"));
  }
}

// Any input of up to 32 MB is walked, listed and reported in well under a second by the
// program as shipped; unoptimised and sanitizer builds run many times slower, where the bound
// still catches a walk that loops or goes back over its bytes.
#ifdef NDEBUG
constexpr double kBoundSeconds = 1.0;
#else
constexpr double kBoundSeconds = 20.0;
#endif

TEST(LineWalker, EndsQuicklyOnHostileInput) {
  constexpr std::size_t kSize = std::size_t{32} << 20;
  std::mt19937 random(29);
  std::string noise(kSize, '\0');
  for (char& byte : noise) {
    byte = static_cast<char>(random() % 255 + 1);  // never a zero length byte
  }
  const std::string header("\x05\x0A\x00", 3);
  const std::string no_end = header + std::string(kSize - 3, static_cast<char>(kColon));
  const std::string one_name = header + std::string(kSize - 3, '\xC1');
  const std::string one_string = header + '\x28' + std::string(kSize - 4, '\xA0');
  std::string short_lines;
  while (short_lines.size() + 8 < kSize) {
    short_lines += line(10, tokens({kNotrace, kNotrace, kNotrace}));
  }
  const std::vector<const std::string*> programs = {&noise, &no_end, &one_name, &one_string,
                                                    &short_lines};
  for (const std::string* const program : programs) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t listed = 0;
    for_each_listing_line(*program, [&](const ProgramLine& line, std::string_view text) {
      EXPECT_LE(line.end, program->size());
      listed += text.size();
    });
    const ProgramReport report = report_on(*program);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(listed, 0u);
    EXPECT_GT(report.lines, 0u);
    EXPECT_LT(took.count(), kBoundSeconds);
  }
}

}  // namespace
}  // namespace verdanix::integer_basic
