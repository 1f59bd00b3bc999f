// What the report tells of a program image: hidden bytes, broken links, line numbers out
// of order or past what Applesoft takes typed, long lines, and verdanix's cut.
#include "basic/applesoft/program_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/applesoft/line_links.h"

namespace verdanix {
namespace {

struct Line {
  unsigned number;
  std::string tokens;
};

// The lines linked for $0801, then the end marker.
std::string program_of(const std::vector<Line>& lines) {
  std::string image;
  for (const Line& line : lines) {
    const std::size_t next = image.size() + 4 + line.tokens.size() + 1;
    const unsigned link = 0x0801 + static_cast<unsigned>(next);
    image += {static_cast<char>(link & 0xFF), static_cast<char>(link >> 8),
              static_cast<char>(line.number & 0xFF), static_cast<char>(line.number >> 8)};
    image += line.tokens + '\0';
  }
  return image + std::string(2, '\0');
}

TEST(ProgramReport, TellsWhatAListingHides) {
  const std::string plain = program_of({{10, "\xBA\"HI\""}, {20, "\x80"}});
  ProgramReport report = report_on(plain);
  EXPECT_EQ(report.lines, 2u);
  EXPECT_EQ(report.bytes_after_end, 0u);
  EXPECT_TRUE(report.links_hold);
  EXPECT_FALSE(report.out_of_order || report.above_63999 || report.verdanix_cuts);
  EXPECT_EQ(report.long_lines, 0u);

  EXPECT_EQ(report_on(plain + "\x60\x60\x60").bytes_after_end, 3u);
  EXPECT_TRUE(report_on(program_of({{20, "\x80"}, {10, "\x80"}})).out_of_order);
  EXPECT_TRUE(report_on(program_of({{10, "\x80"}, {10, "\x80"}})).out_of_order);
  EXPECT_TRUE(report_on(program_of({{64000, "\x80"}})).above_63999);
  EXPECT_FALSE(report_on(program_of({{63999, "\x80"}})).above_63999);
  // 30 PRINTs list as 30 times " PRINT " : 210 characters and the number, under 239.
  EXPECT_EQ(report_on(program_of({{10, std::string(30, '\xBA')}})).long_lines, 0u);
  EXPECT_EQ(report_on(program_of({{10, std::string(40, '\xBA')}})).long_lines, 1u);
  std::string broken = plain;
  broken[plain.find('\0', 4) + 1] ^= 0x01;  // the second line's link one off
  EXPECT_FALSE(report_on(broken).links_hold);
  EXPECT_TRUE(report_on(std::string(40000, '\x01')).verdanix_cuts);
}

TEST(LineLinks, HoldForAProgramSavedFromAnyAddress) {
  std::string program = program_of({{10, "\x80"}, {20, "\x80"}});
  EXPECT_TRUE(line_links_hold(program));
  // The same lines linked for $4001: each link moved by the same amount.
  for (std::size_t line : {std::size_t{0}, std::size_t{6}}) {
    program[line + 1] = static_cast<char>(program[line + 1] + 0x38);
  }
  EXPECT_TRUE(line_links_hold(program));
  EXPECT_FALSE(line_links_hold(program.substr(0, program.size() - 2)));  // no end marker
  EXPECT_TRUE(line_links_hold(std::string(2, '\0')));                    // no lines at all
}

TEST(LineLinks, SayWhyTheyDoNotHold) {
  const std::string program = program_of({{10, "\x80"}, {20, "\x80"}});
  std::string wrong_link = program;
  wrong_link[6] = static_cast<char>(wrong_link[6] + 1);
  const std::pair<std::string, const char*> cases[] = {
      {program, ""},
      {program.substr(0, program.size() - 2), "no zero link ends its lines"},
      {wrong_link, "the line record at byte 6 links to no next line"},
      {program.substr(0, 11), "the line record at byte 6 has no 0 byte to end it"},
      {program.substr(0, 9), "the line record at byte 6 is cut off by the file's end"},
  };
  for (const auto& [bytes, why] : cases) {
    EXPECT_EQ(line_links_problem(bytes), why) << bytes.size();
  }
}

}  // namespace
}  // namespace verdanix
