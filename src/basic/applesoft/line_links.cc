#include "basic/applesoft/line_links.h"

#include <algorithm>

#include "common/little_endian.h"

namespace verdanix {
namespace {

constexpr std::size_t kLineHeader = 4;  // the link and the line number

}  // namespace

bool line_links_hold(std::string_view program) {
  return line_links_problem(program).empty();
}

std::string line_links_problem(std::string_view program) {
  std::size_t line = 0;
  std::uint32_t start = 0;  // the address the program was saved from
  while (line + 2 <= program.size()) {
    const std::uint32_t link = little_endian(program, line, 2);
    if (link == 0) {
      return "";
    }
    const std::string where = "the line record at byte " + std::to_string(line);
    if (line + kLineHeader > program.size()) {
      return where + " is cut off by the file's end";
    }
    const std::size_t end = program.find('\0', line + kLineHeader);
    if (end == std::string_view::npos) {
      return where + " has no 0 byte to end it";
    }
    const std::size_t next = end + 1;
    if (line == 0) {
      start = link - static_cast<std::uint32_t>(next);
    } else if (link != start + next) {
      return where + " links to no next line";
    }
    line = next;
  }
  return "no zero link ends its lines";
}

std::size_t program_end(std::string_view program) {
  std::size_t line = 0;
  while (line + 2 <= program.size()) {
    if (little_endian(program, line, 2) == 0) {
      return line + 2;
    }
    const std::size_t end = program.find('\0', std::min(line + kLineHeader, program.size()));
    if (line + kLineHeader > program.size() || end == std::string_view::npos) {
      return program.size();
    }
    line = end + 1;
  }
  return program.size();
}

std::vector<ProgramLine> program_lines(std::string_view program) {
  std::vector<ProgramLine> lines;
  const std::size_t end = program_end(program);
  for (std::size_t line = 0; line + kLineHeader <= end;) {
    const std::size_t terminator = std::min(program.find('\0', line + kLineHeader), end);
    lines.push_back({little_endian(program, line + 2, 2),
                     program.substr(line + kLineHeader, terminator - line - kLineHeader)});
    line = terminator + 1;
  }
  return lines;
}

}  // namespace verdanix
