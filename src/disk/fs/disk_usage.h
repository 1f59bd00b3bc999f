#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/encoding/sectors.h"
#include "disk/fs/writable_disk.h"

namespace verdanix::disk {

/// What a disk uses, worked out from the disk itself rather than from its map of free space,
/// unit by unit of that map (a DOS 3.3 sector, track * 16 + sector; a ProDOS block), beside
/// what the map says of each unit.
struct DiskUsage {
  bool prodos = false;
  std::uint32_t units = 0;
  /// Who uses units: "the VTOC", "the catalog", "the volume directory", a file's name ...
  std::vector<std::string> owners;
  std::vector<std::int32_t> owner_of;  ///< per unit: its first owner, -1 for none
  std::vector<bool> map_free;          ///< per unit: the map calls it free
  /// Units the map calls free though something uses them, a line for each owner.
  std::vector<std::string> lies;
  /// Units two owners use, a line for each pair.
  std::vector<std::string> shared;
  /// Units the map keeps in use though nothing uses them (DOS 3.3's track 0 aside, which
  /// DOS never gives out).
  std::uint32_t kept_unused = 0;
  /// Why the map cannot be read or written at all (it lies past the volume's end ...).
  std::string unreadable;
  /// A structure that could not be followed to its end, so that what it uses is not all
  /// known: the map is then not rebuilt.
  std::string unfollowed;
  /// A DOS 3.3 area beside the ProDOS volume is counted in (its sectors as blocks).
  bool two_volumes = false;

  /// What is wrong with the map, to tell: every lie, every shared unit, an unreadable map.
  std::vector<std::string> problems() const;
};

/// What the DOS 3.3 (16 sectors a track) or ProDOS volume on the disk uses; with
/// `dos_beside`, a ProDOS floppy's DOS 3.3 area too. An empty usage (no units) for a disk
/// it does not weigh (DOS 3.2).
DiskUsage usage_of(Disk& disk, bool prodos, bool dos_beside);

/// Writes the map of free space anew from `usage`: exactly the units nothing uses are free
/// (a DOS 3.3 disk's track 0, which DOS never gives out, stays in use). Empty when done,
/// else why it is not (the bytes are then as they were).
std::string rebuild_map(WritableDisk disk, const DiskUsage& usage);

/// "track 18, sector 3" or "block 7".
std::string unit_text(const DiskUsage& usage, std::uint32_t unit);

}  // namespace verdanix::disk
