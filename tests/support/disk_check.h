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
  /// Empty when no sector or block is used twice and the map calls free exactly those
  /// nothing uses (the system's own counted as used: DOS's track 0, tracks 1 and 2 of a disk
  /// that boots, the VTOC and catalog; ProDOS's boot blocks, directories and bitmap).
  std::string problem;
};

/// A 140 KB DOS 3.3 disk in DOS order, or a ProDOS volume in ProDOS order.
DiskCheck check_disk(const Bytes& natural_order, bool prodos);

/// Empty when `after` holds every file of `before` byte for byte (but `except`, the one put
/// or replaced) and its map is true; else what is wrong.
std::string kept_all_but(const Bytes& before, const Bytes& after, bool prodos,
                         const std::string& except);

}  // namespace verdanix::doubles
