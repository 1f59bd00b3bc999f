#pragma once

#include <map>
#include <string>

#include "support/image_writer.h"

// An independent reading of a disk after a write, from the format facts alone: what each
// file holds, and whether the map of free space tells exactly what nothing uses.
namespace verdanix::doubles {

struct DiskCheck {
  /// Each file by name (ProDOS: its path) with the bytes of its data sectors or blocks as
  /// they lie (a DOS 3.3 file's whole sectors; a ProDOS file to its end of file).
  std::map<std::string, Bytes> files;
  /// Empty when no sector or block is used twice and the map calls none free that is used
  /// (the system's own counted as used: the VTOC, the catalog and DOS's tracks 1 and 2 on a
  /// disk that boots, DOS's track 0 left out, which DOS never gives out; ProDOS's boot
  /// blocks, directories and bitmap).
  std::string problem;
  /// Units the map keeps in use though nothing uses them: none on a map that is exact.
  std::size_t leaked = 0;
};

/// A 140 KB DOS 3.3 disk in DOS order, or a ProDOS volume in ProDOS order.
DiskCheck check_disk(const Bytes& natural_order, bool prodos);

/// Empty when `after` holds every file of `before` byte for byte (but `except`, the one put
/// or replaced), its map is true and keeps no more unused units than before's; else what is
/// wrong.
std::string kept_all_but(const Bytes& before, const Bytes& after, bool prodos,
                         const std::string& except);

}  // namespace verdanix::doubles
