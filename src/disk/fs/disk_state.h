#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/fs/disk_image.h"
#include "disk/fs/disk_usage.h"

namespace verdanix::disk {

/// A disk as a write must keep it: what it uses, and a digest of every file it holds.
struct DiskState {
  DiskUsage usage;
  struct File {
    std::string name;  ///< upper case; a DOS 3.3 area's files beside ProDOS marked as such
    std::uint64_t digest = 0;
    bool operator<(const File& other) const {
      return name != other.name ? name < other.name : digest < other.digest;
    }
    bool operator==(const File& other) const = default;
  };
  std::vector<File> files;  ///< sorted
};

/// What the disk in `image` uses (none for an archive's files, which are no disk).
DiskUsage usage_of(DiskImage& image);

/// The state of the disk in `image`.
DiskState state_of(DiskImage& image);

/// Empty when `after` is `before` with only the file `name` of the first volume put (and
/// the one of that name, if any, replaced); else what else changed: an old file's bytes, a
/// unit that changed hands, a map that no longer tells what is used.
std::string unintended_change(const DiskState& before, const DiskState& after,
                              const std::string& name);

}  // namespace verdanix::disk
