#include "basic/applesoft/program_report.h"

#include <algorithm>
#include <cstdint>

#include "basic/applesoft/line_links.h"
#include "basic/applesoft/listing.h"
#include "common/failure.h"
#include "common/little_endian.h"

namespace verdanix {
namespace {

constexpr std::size_t kLineHeader = 4;
constexpr std::uint32_t kHighestTypedLine = 63999;
// Applesoft takes at most 239 characters typed for a line; its listing adds the blanks
// around the number and the keywords, so a line is long when its listing passes this.
constexpr std::size_t kLongestTypedLine = 239;

}  // namespace

ProgramReport report_on(std::string_view program) {
  ProgramReport report;
  report.links_hold = line_links_hold(program);
  report.verdanix_cuts = program.size() > kReadLimit;
  std::size_t line = 0;
  bool first = true;
  std::uint32_t previous = 0;
  while (line + 2 <= program.size() && little_endian(program, line, 2) != 0) {
    const std::size_t end = line + kLineHeader <= program.size()
                                ? program.find('\0', line + kLineHeader)
                                : std::string_view::npos;
    if (end == std::string_view::npos) {
      line = program.size();
      break;
    }
    const std::uint32_t number = little_endian(program, line + 2, 2);
    report.out_of_order = report.out_of_order || (!first && number <= previous);
    report.above_63999 = report.above_63999 || number > kHighestTypedLine;
    previous = number;
    first = false;
    ++report.lines;
    line = end + 1;
  }
  const std::size_t program_end = std::min(program.size(), line + 2);
  report.bytes_after_end = program.size() - program_end;
  try {
    for_each_listing_line(program, [&](ListingLine text) {
      report.long_lines += text.size() > kLongestTypedLine ? 1 : 0;
    });
  } catch (const Failure&) {
    // A line too long to list at all is long; the lines before it are counted.
    ++report.long_lines;
  }
  return report;
}

}  // namespace verdanix
