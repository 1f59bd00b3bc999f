#include "disk/library/disk_library.h"

#include <utility>

#include "basic/applesoft/applesoft_dialect.h"

namespace verdanix::disk {

std::unique_ptr<OpenedDisk> OpenedDisk::from_bytes(std::string bytes, std::string_view name,
                                                   ImageProblem& why) {
  std::unique_ptr<OpenedDisk> disk(new OpenedDisk);
  disk->bytes_ = std::move(bytes);
  disk->source_ = std::make_unique<MemoryByteSource>(disk->bytes_);
  disk->image_ = DiskImage::open(*disk->source_, name, why, applesoft_program_holds);
  if (!disk->image_) {
    return nullptr;
  }
  disk->catalog_ = disk->image_->volume().read_catalog();
  disk->entries_ = disk->catalog_.entries;
  disk->volume_of_.assign(disk->entries_.size(), &disk->image_->volume());
  if (AppleVolume* second = disk->image_->second_volume()) {
    const VolumeCatalog beside = second->read_catalog();
    disk->entries_.insert(disk->entries_.end(), beside.entries.begin(), beside.entries.end());
    disk->volume_of_.resize(disk->entries_.size(), second);
  }
  return disk;
}

std::optional<Listing> OpenedDisk::listing(std::size_t index, std::string& why) {
  if (index >= entries_.size() || entries_[index].dialect != BasicDialect::applesoft) {
    why = "not an Applesoft program";
    return std::nullopt;
  }
  ProgramBytes program = volume_of_[index]->read_program(entries_[index]);
  if (!program.problem.empty()) {
    why = program.problem;
    return std::nullopt;
  }
  return applesoft_dialect().listing(program.bytes);
}

}  // namespace verdanix::disk
