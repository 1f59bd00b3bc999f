#pragma once

// The work of verdanix-disk without its command line, for any front end: a disk opened from
// bytes, every file of its volumes, and a program's listing. It writes nothing, names no
// host file and needs no platform: what it finds it hands back.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/applesoft/listing.h"
#include "disk/fs/disk_image.h"
#include "disk/fs/volume.h"
#include "disk/image/byte_source.h"

namespace verdanix::disk {

/// A disk image held in memory, opened, with its files.
class OpenedDisk {
 public:
  /// The disk the bytes hold; null with the reason in `why` (for the front end to word) when
  /// they hold none read here. `name` is only a hint (a name ending in .po puts ProDOS
  /// order first).
  static std::unique_ptr<OpenedDisk> from_bytes(std::string bytes, std::string_view name,
                                                ImageProblem& why);

  /// The disk: its container and sector order, as facts for the front end to name.
  const DiskImage& image() const { return *image_; }
  /// Every file of the disk's volumes, the first volume's first.
  const std::vector<CatalogEntry>& entries() const { return entries_; }
  /// The first volume's catalog (its own entries among `entries()`).
  const VolumeCatalog& catalog() const { return catalog_; }
  /// The listing of the program at `index` of `entries()`; none, with the reason in `why`,
  /// for a file that is no program listed here or whose bytes cannot all be read.
  std::optional<Listing> listing(std::size_t index, std::string& why);

 private:
  OpenedDisk() = default;

  std::string bytes_;
  std::unique_ptr<MemoryByteSource> source_;  ///< reads `bytes_`
  std::unique_ptr<DiskImage> image_;
  VolumeCatalog catalog_;
  std::vector<CatalogEntry> entries_;
  std::vector<AppleVolume*> volume_of_;  ///< each entry's volume
};

}  // namespace verdanix::disk
