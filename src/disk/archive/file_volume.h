#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/archive/file_archive.h"
#include "disk/fs/volume.h"

namespace verdanix::disk {

/// The program and other files of an archive (those that are no disk image), read as a
/// volume's files are: catalogued, listed, extracted. Each is unpacked from the archive
/// when it is read, so that the volume holds none of their bytes.
class FileVolume final : public AppleVolume {
 public:
  struct File {
    std::string name;
    int file_type = 0;
    std::uint32_t aux = 0;
    std::uint64_t length = 0;
    std::size_t member = 0;  ///< its index in the archive
  };

  FileVolume(ArchiveKind kind, std::shared_ptr<FileArchive> archive, std::vector<File> files)
      : kind_(kind), archive_(std::move(archive)), files_(std::move(files)) {}

  bool empty() const { return files_.empty(); }
  /// The archive the files are in.
  ArchiveKind archive_kind() const { return kind_; }

  VolumeCatalog read_catalog() override;
  ProgramBytes read_program(const CatalogEntry& entry) override;
  StoredFile read_file(const CatalogEntry& entry) override;
  bool footprint(std::vector<bool>& /*used*/) override { return true; }
  bool marks_used(std::uint32_t /*block*/) override { return false; }

 private:
  ArchiveKind kind_;
  std::shared_ptr<FileArchive> archive_;
  std::vector<File> files_;
};

}  // namespace verdanix::disk
