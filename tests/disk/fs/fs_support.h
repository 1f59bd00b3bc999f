#pragma once

// A disk image opened as far as its volume from bytes in memory, for the file system tests.
#include <memory>
#include <string>

#include "basic/applesoft/applesoft_dialect.h"
#include "disk/cli/describe.h"
#include "disk/fs/disk_image.h"
#include "support/image_writer.h"

namespace verdanix::doubles {

class OpenedDisk {
 public:
  explicit OpenedDisk(Bytes bytes, const std::string& name = "disk.dsk")
      : bytes_(std::move(bytes)), source_(bytes_) {
    image_ = disk::DiskImage::open(source_, name, problem_, applesoft_program_holds);
  }
  OpenedDisk(const OpenedDisk&) = delete;
  OpenedDisk& operator=(const OpenedDisk&) = delete;

  bool opened() const { return image_ != nullptr; }
  /// The words the command line says, for the facts the disk was opened with.
  std::string why() const { return disk::describe(problem_); }
  std::string description() const { return disk::describe(*image_); }
  disk::AppleVolume& volume() { return image_->volume(); }

 private:
  Bytes bytes_;
  disk::MemoryByteSource source_;
  disk::ImageProblem problem_;
  std::unique_ptr<disk::DiskImage> image_;
};

}  // namespace verdanix::doubles
