// Any bytes as an Integer BASIC program, and as a DOS type I file's data, through the line
// walker, the listing and the report. A fault shows as a crash, a sanitizer report or a
// broken property: a line past the program or not after the one before, a listing that
// differs from its lines, a terminal text holding a control byte, bytes after a zero length
// byte that change the listing, or a report that counts other lines than the walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "basic/integer/line_walker.h"
#include "basic/integer/listing.h"
#include "basic/integer/program_report.h"

namespace verdanix::integer_basic {
namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool shows_control_byte(std::string_view text) {
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < ' ' || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

// Lists the program line by line, checking each line and returning the listing file's text.
std::string checked_listing(std::string_view program) {
  std::string listing;
  std::size_t lines = 0;
  std::size_t previous_end = 0;
  for_each_listing_line(program, [&](const ProgramLine& line, std::string_view text) {
    require(line.start == previous_end || line.start > previous_end);
    require(line.end > line.start && line.end <= program.size());
    require(text.size() >= 5);
    require(!shows_control_byte(terminal_text(text)));
    previous_end = line.end;
    listing.append(text).append(kListingLineEnd);
    ++lines;
  });
  require(listing == listing_text(program));
  require(report_on(program).lines == lines);
  return listing;
}

void check_program(std::string_view program) {
  const std::string listing = checked_listing(program);
  LineWalker walker(program);
  ProgramLine line;
  while (walker.next(line)) {
  }
  require(walker.position() <= program.size());
  const ProgramReport report = report_on(program);
  if (walker.ended_by_zero_length()) {
    require(report.bytes_after_end == program.size() - walker.position());
    // What follows the zero length byte is no part of the listing.
    std::string changed(program);
    changed.append("\x05\x0A\x00\x51\x01", 5);
    require(listing_text(changed) == listing);
  } else {
    require(report.bytes_after_end == 0);
  }
}

}  // namespace
}  // namespace verdanix::integer_basic

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix::integer_basic;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_program(bytes);
  const DosProgram dos = dos_program(bytes);
  require(dos.program.size() <= dos.claimed);
  require(dos.short_of_claim == (size < 2 || dos.program.size() < dos.claimed));
  check_program(dos.program);
  return 0;
}
