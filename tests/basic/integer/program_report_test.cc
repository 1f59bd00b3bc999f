// What the report tells of a program: its lines, the bytes after a zero length byte, a
// line cut by the end, length bytes that miss, numbers out of order or past 32767, direct
// commands in stored lines; and a DOS file's length word that claims more than it holds.
#include "basic/integer/program_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/integer/listing.h"
#include "basic/integer/made_program.h"

namespace verdanix::integer_basic {
namespace {

using namespace made;  // NOLINT(google-build-using-namespace): the made pieces read as a line

using Numbers = std::vector<std::uint16_t>;

const std::string kClean = line(10, tokens({kPrint}) + quoted("HI")) + line(20, tokens({kEnd}));

TEST(IntegerProgramReport, FindsNothingInACleanProgram) {
  const ProgramReport report = report_on(kClean);
  EXPECT_EQ(report.lines, 2u);
  EXPECT_EQ(report.bytes_after_end, 0u);
  EXPECT_FALSE(report.cut_line);
  EXPECT_FALSE(report.length_misses.any() || report.out_of_order.any() ||
               report.above_32767.any() || report.direct_commands.any());
  EXPECT_EQ(report_on("").lines, 0u);
}

TEST(IntegerProgramReport, CountsTheBytesFromAZeroLengthByteOn) {
  const std::string appended = kClean + std::string("\0\0\0\x4C\x00\x03", 6);
  const ProgramReport report = report_on(appended);
  EXPECT_EQ(report.lines, 2u);
  EXPECT_EQ(report.bytes_after_end, 6u);
  EXPECT_EQ(listing_text(appended), listing_text(kClean));
  EXPECT_EQ(report_on(std::string(1, '\0') + kClean).bytes_after_end, kClean.size() + 1);
}

TEST(IntegerProgramReport, TellsALineCutByTheEnd) {
  const std::string cut = kClean + line(30, name("ABC")).substr(0, 5);
  ProgramReport report = report_on(cut);
  EXPECT_EQ(report.lines, 3u);
  EXPECT_TRUE(report.cut_line && report.cut_line_has_number);
  EXPECT_EQ(report.cut_line_number, 30);
  EXPECT_FALSE(report.length_misses.any());  // a cut line's length byte is not judged
  report = report_on(kClean + "\x07\x1E");
  EXPECT_EQ(report.lines, 2u);
  EXPECT_TRUE(report.cut_line);
  EXPECT_FALSE(report.cut_line_has_number);
}

TEST(IntegerProgramReport, NotesLengthBytesThatMissTheEnd) {
  std::string program;
  for (unsigned number = 1; number <= 7; ++number) {
    std::string made = line(number * 10, remark("CODE"));
    made[0] = static_cast<char>(number == 4 ? made.size() : 3);  // all but line 40 miss
    program += made;
  }
  const ProgramReport report = report_on(program);
  EXPECT_EQ(report.lines, 7u);
  EXPECT_EQ(report.length_misses.count, 6u);
  EXPECT_EQ(report.length_misses.first, (Numbers{10, 20, 30, 50, 60}));
}

TEST(IntegerProgramReport, NotesNumbersOutOfOrderOrPastTheTypedOnes) {
  const std::string program = line(20, tokens({kEnd})) + line(10, tokens({kEnd})) +
                              line(10, tokens({kEnd})) + line(32767, tokens({kEnd})) +
                              line(32768, tokens({kEnd})) + line(65535, tokens({kEnd}));
  const ProgramReport report = report_on(program);
  EXPECT_EQ(report.out_of_order.first, (Numbers{10, 10}));
  EXPECT_EQ(report.above_32767.first, (Numbers{32768, 65535}));
  EXPECT_EQ(report.lines, 6u);
}

TEST(IntegerProgramReport, NotesDirectCommandsButNotTheirBytesInText) {
  const std::string program = line(0, tokens({kHimem}) + number(8192)) +
                              line(5, tokens({kPrint}) + quoted("RUN")) + line(7, tokens({kRun})) +
                              line(8, tokens({0x00, 0x02}));
  const ProgramReport report = report_on(program);
  EXPECT_EQ(report.direct_commands.first, (Numbers{0, 7, 8}));
  EXPECT_EQ(report.direct_commands.count, 3u);
  for (unsigned token = 0; token < 0x80; ++token) {
    const bool direct = token == 0x00 || token == 0x02 || (token >= 0x04 && token <= 0x11);
    EXPECT_EQ(is_direct_command(static_cast<unsigned char>(token)), direct) << token;
  }
}

TEST(DosProgram, TakesTheLengthWordsCountAndTellsAShortFile) {
  const std::string program = line(10, tokens({kEnd}));
  const std::string word{static_cast<char>(program.size()), '\0'};
  const std::string with_slack = word + program + "SLACK";
  DosProgram dos = dos_program(with_slack);
  EXPECT_EQ(dos.program, program);
  EXPECT_EQ(dos.claimed, program.size());
  EXPECT_FALSE(dos.short_of_claim);

  const std::string claims_more = std::string("\x00\x10", 2) + program;  // 4,096 bytes
  dos = dos_program(claims_more);
  EXPECT_EQ(dos.program, program);
  EXPECT_EQ(dos.claimed, 4096u);
  EXPECT_TRUE(dos.short_of_claim);

  for (const std::string& short_file : {std::string(), std::string("\x05")}) {
    dos = dos_program(short_file);
    EXPECT_TRUE(dos.program.empty());
    EXPECT_TRUE(dos.short_of_claim);
  }
  EXPECT_FALSE(dos_program(std::string(2, '\0')).short_of_claim);
}

}  // namespace
}  // namespace verdanix::integer_basic
