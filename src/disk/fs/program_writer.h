#pragma once

#include <string>
#include <string_view>

#include "disk/fs/writable_disk.h"

namespace verdanix::disk {

/// Adds an Applesoft program to the disk in memory: DOS 3.3 as type A with its length
/// first, ProDOS as BAS ($FC, aux $0801) in the volume directory. A file of the name there
/// already is refused unless `replace`, which frees it first. Empty when done, else why not
/// (and then the bytes may be half changed: the caller works on a copy).
std::string put_program(WritableDisk disk, const std::string& name, std::string_view program,
                        bool replace);

/// Why `name` cannot be a DOS 3.3 file name (1 to 30 characters, no comma, starting with a
/// letter), or empty when it can.
std::string dos33_name_problem(const std::string& name);

}  // namespace verdanix::disk
