#include "basic/integer/program_report.h"

#include <algorithm>

#include "basic/integer/line_walker.h"
#include "common/little_endian.h"

namespace verdanix::integer_basic {
namespace {

constexpr std::uint16_t kHighestTypedLine = 32767;
constexpr std::size_t kLengthWord = 2;

void note_line(ProgramReport& report, const ProgramLine& line, const ProgramLine* previous) {
  ++report.lines;
  if (line.length_misses()) {
    report.length_misses.add(line.number);
  }
  if (previous != nullptr && line.number <= previous->number) {
    report.out_of_order.add(line.number);
  }
  if (line.number > kHighestTypedLine) {
    report.above_32767.add(line.number);
  }
  if (line.holds_direct_command) {
    report.direct_commands.add(line.number);
  }
}

}  // namespace

void LineNote::add(std::uint16_t number) {
  ++count;
  if (first.size() < kFirstKept) {
    first.push_back(number);
  }
}

ProgramReport report_on(std::string_view program) {
  ProgramReport report;
  LineWalker walker(program);
  ProgramLine line;
  ProgramLine previous;
  bool first = true;
  while (walker.next(line)) {
    if (line.cut) {
      report.cut_line = true;
      report.cut_line_has_number = line.has_number;
      report.cut_line_number = line.number;
    }
    if (line.has_number) {
      note_line(report, line, first ? nullptr : &previous);
      previous = line;
      first = false;
    }
  }
  if (walker.ended_by_zero_length()) {
    report.bytes_after_end = program.size() - walker.position();
  }
  return report;
}

DosProgram dos_program(std::string_view file_data) {
  DosProgram dos;
  if (file_data.size() < kLengthWord) {
    dos.short_of_claim = true;
    return dos;
  }
  dos.claimed = little_endian(file_data, 0, kLengthWord);
  const std::string_view held = file_data.substr(kLengthWord);
  dos.program = held.substr(0, std::min(held.size(), dos.claimed));
  dos.short_of_claim = held.size() < dos.claimed;
  return dos;
}

}  // namespace verdanix::integer_basic
