#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace verdanix {

/// Whether the program's line records hold together as the machine keeps them: each line
/// ended by a 0 byte, each link the address of the next line (for whatever address the
/// first link shows the program was saved from), up to the zero link that ends it.
bool line_links_hold(std::string_view program);

/// Why the line records do not hold together, for a message; "" when they do.
std::string line_links_problem(std::string_view program);

/// Where the program's line records end: just past its zero link, or the image's end when
/// its records run there.
std::size_t program_end(std::string_view program);

/// One line record of a program: its number and its statement bytes.
struct ProgramLine {
  std::uint32_t number = 0;
  std::string_view statement;  ///< a view of the program
};

/// The program's line records up to program_end, in the order stored; a record cut off by
/// the image's end has what is there.
std::vector<ProgramLine> program_lines(std::string_view program);

}  // namespace verdanix
