#pragma once

#include "disk/encoding/sectors.h"
#include "disk/fs/disk_usage.h"
#include "disk/fs/writable_disk.h"

namespace verdanix::disk {

/// What the DOS 3.3 volume (16 sectors a track) uses, sector by sector: the VTOC, the
/// catalog, each file's lists and data, and the boot tracks when DOS is on the disk. No
/// units for a disk of another size or sector count.
DiskUsage dos33_usage(Disk& disk);

/// Writes the VTOC's map anew: exactly the sectors nothing uses free, track 0 aside.
void rebuild_dos33_map(WritableDisk disk, const DiskUsage& usage);

}  // namespace verdanix::disk
