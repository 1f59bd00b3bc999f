#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verdanix::disk {

/// A blank 140 KB DOS 3.3 data disk in DOS order: its VTOC and an empty catalog on track 17,
/// every other sector free but those of track 0 (a track/sector list cannot name track 0),
/// and no boot code.
std::string blank_dos33_disk(int volume_number);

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

/// Marks DOS 3.3 tracks 1 and 2 used in the VTOC of a disk `blank_dos33_disk` made, for
/// the boot code (DOS itself) they then hold.
void hold_dos33_boot_tracks(std::string& disk);

}  // namespace verdanix::disk
