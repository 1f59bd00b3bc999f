#pragma once

#include <memory>
#include <string>

#include "disk/encoding/sectors.h"
#include "disk/fs/volume.h"
#include "disk/image/byte_source.h"
#include "disk/image/container.h"

namespace verdanix::disk {

/// An image read as far as its file system: the container, the sector order the content
/// shows, and the DOS 3.3 or ProDOS volume on it; on a floppy that carries both (a ProDOS
/// volume and a DOS 3.3 area beside it), both.
class DiskImage {
 public:
  /// Null, with the reason in `why`, when the bytes are no image with a file system read
  /// here. The file's `name` breaks a tie between the orders of a 140 KB image; a gzip
  /// file's bytes go to a scratch file of `scratch_files` past what memory keeps. Where
  /// two sector orders both show a DOS 3.3 catalog, the one whose programs `program_holds`
  /// more often wins.
  static std::unique_ptr<DiskImage> open(ByteSource& source, std::string_view name,
                                         ImageProblem& why, const ProgramCheck& program_holds,
                                         OutputFiles* scratch_files = nullptr);
  /// A volume that is no disk (the files of an archive), read as a disk's would be.
  static std::unique_ptr<DiskImage> of_files(std::shared_ptr<AppleVolume> volume);

  /// What the image file is; meaningless for a volume that is no disk.
  const ContainerFacts& container() const { return image_; }
  AppleVolume& volume() { return *volume_; }
  /// The disk the volume is read from; null for a volume that is no disk.
  Disk* disk() { return disk_.get(); }
  const Disk* disk() const { return disk_.get(); }
  /// The DOS 3.3 volume beside a ProDOS one, where both are whole and neither's files lie
  /// in the other's blocks; null otherwise.
  AppleVolume* second_volume() { return second_volume_.get(); }
  /// Whether a DOS 3.3 catalog lies beside the ProDOS volume only as remains (its sectors
  /// now ProDOS's, or the two maps of free space disagreeing), so it is not read.
  bool dos_remains() const { return dos_remains_; }

 private:
  DiskImage() = default;
  void look_for_dos_beside_prodos();

  OpenedImage image_;
  std::unique_ptr<Disk> disk_;
  std::shared_ptr<AppleVolume> volume_;
  std::unique_ptr<AppleVolume> second_volume_;
  bool dos_remains_ = false;
};

}  // namespace verdanix::disk
