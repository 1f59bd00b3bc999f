#pragma once

#include "disk/encoding/sectors.h"
#include "disk/fs/disk_usage.h"
#include "disk/fs/writable_disk.h"

namespace verdanix::disk {

/// What the ProDOS volume uses, block by block: the boot blocks, the bitmap, every
/// directory and every fork's blocks; with `dos_area`, a floppy's DOS 3.3 area's sectors
/// counted in as blocks too.
DiskUsage prodos_usage(Disk& disk, const DiskUsage* dos_area);

/// Writes the volume bitmap anew: exactly the blocks nothing uses free.
void rebuild_prodos_map(WritableDisk disk, const DiskUsage& usage);

}  // namespace verdanix::disk
