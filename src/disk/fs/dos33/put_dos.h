#pragma once

#include <string>
#include <string_view>

#include "disk/fs/program_writer.h"

namespace verdanix::disk {

/// Adds the program to the DOS 3.3 disk as type A with its length first (`put_program`
/// has checked the name and the length).
PutResult put_dos(WritableDisk disk, const std::string& name, std::string_view program,
                  const PutRules& rules);

/// Why `name` cannot be a DOS 3.3 file name (1 to 30 characters, no comma, starting with a
/// letter), or empty when it can.
std::string dos33_name_problem(const std::string& name);

}  // namespace verdanix::disk
