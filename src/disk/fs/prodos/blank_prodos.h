#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verdanix::disk {

/// Why `name` cannot be a ProDOS volume or file name (1 to 15 letters, digits and dots,
/// starting with a letter), or empty when it can.
std::string prodos_name_problem(const std::string& name);

/// A blank 140 KB ProDOS volume in ProDOS order: its volume directory in blocks 2 to 5, its
/// bitmap in block 6, every other block free, and no boot code. `name` in capitals, valid.
std::string blank_prodos_disk(const std::string& name);

/// Adds a file to a volume `blank_prodos_disk` made (its blocks given out in order from
/// the bitmap): a seedling or a sapling, up to 128 KB. Empty when done, else why not.
std::string add_prodos_file(std::string& disk, const std::string& name, std::string_view bytes,
                            int file_type, std::uint32_t aux);

}  // namespace verdanix::disk
