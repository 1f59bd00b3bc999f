#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/image_writer.h"

// The volumes the tests and the measurements read: their programs and what they hold.
namespace verdanix::doubles {

/// A program on a sample volume, with its name on the disk and on the host.
struct Program {
  std::string apple_name;
  std::string host_name;
  Bytes bytes;
};

/// The bundled example program.
Bytes demo_program();

/// The programs of dos_volume(): the example, one of many lines, one with bytes after its
/// end, a locked one, names with a control byte, "/" and a device name.
std::vector<Program> dos_programs();
/// A DOS 3.3 disk (DOS order) with dos_programs() and a binary file.
Bytes dos_volume();
/// A 13-sector DOS 3.2 disk with the same files.
Bytes dos32_volume();

/// The programs of prodos_volume(): the example, files in a subdirectory and one below it,
/// a sapling and a tree file, and one longer than verdanix reads.
std::vector<Program> prodos_programs();
/// A ProDOS volume (ProDOS order) of `blocks` blocks with prodos_programs() and a text file.
Bytes prodos_volume(std::uint32_t blocks);

/// A ProDOS volume in DOS order with a DOS 3.3 area beside it from track 17 on: ProDOS's
/// HELLO (3 lines of PRODOS) and STARTUP (4 of START), DOS's HELLO (2 of DOS) and MENU (5
/// of MENU); each map marks the other's tracks used, unless `maps_agree` is false.
Bytes hybrid_disk(bool maps_agree);

/// A 32 MB ProDOS volume holding `count` small programs, 50 to a subdirectory.
Bytes many_programs_volume(int count);

/// Images that once cost minutes, for the bound on work per image: a 32 MB ProDOS volume
/// of 65,536 entries of one name (sharing one data block), one of 31 nested folders of
/// 15-letter names with 2,000 files in the deepest, and a 32 MB WOZ 2 file whose every
/// track claims the whole file and 2^32 - 1 bits.
Bytes same_names_volume();
Bytes nested_names_volume();
Bytes woz_claiming_everything();

}  // namespace verdanix::doubles
