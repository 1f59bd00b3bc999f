#pragma once

// The words verdanix-disk says for the facts the rooms below hand up: what a container, a
// sector order, a file system or an archive is called, and why bytes are not read. Every
// such word is made here, so another front end can say its own.
#include <string>

#include "disk/archive/file_archive.h"
#include "disk/encoding/sectors.h"
#include "disk/fs/disk_image.h"
#include "disk/fs/volume.h"
#include "disk/image/container.h"
#include "disk/image/unread.h"

namespace verdanix::disk {

/// "140 KB image", "gzip, WOZ 2" ...
std::string describe(const ContainerFacts& container);
/// "DOS order", "ProDOS order", "sectors decoded from the tracks".
std::string describe(SectorOrder order);
/// "DOS 3.3", "DOS 3.2", "ProDOS"; the files of an archive are named by its kind instead.
std::string describe(FileSystemKind kind);
/// What the catalog calls the volume of an archive's own files: "NuFX archive" ...
std::string describe(ArchiveKind kind);
/// The disk as the catalog names it: "140 KB image, DOS order", or "the archive's own
/// files" for a volume that is no disk.
std::string describe(const DiskImage& disk);
/// "WOZ image of a 3.5-inch disk, which this program does not read" ...
std::string describe(const UnreadFeature& unread);
/// Why bytes are no disk read here.
std::string describe(const ImageProblem& problem);
/// The note on a DOS 3.3 catalog beside a ProDOS volume that is only remains.
std::string dos_remains_note();

}  // namespace verdanix::disk
