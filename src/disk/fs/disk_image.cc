#include "disk/fs/disk_image.h"

#include "disk/fs/dos33/dos33_volume.h"
#include "disk/fs/prodos/prodos_volume.h"

namespace verdanix::disk {

std::unique_ptr<DiskImage> DiskImage::open(ByteSource& source, std::string_view name,
                                           ImageProblem& why, const ProgramCheck& program_holds,
                                           OutputFiles* scratch_files) {
  std::unique_ptr<DiskImage> image(new DiskImage);
  if (!open_image(source, name, image->image_, why, scratch_files)) {
    return nullptr;
  }
  SectorStore& store = *image->image_.store;
  for (SectorOrder order : image->image_.orders) {
    Disk disk(store, order);
    if (ProdosVolume::recognises(disk)) {
      image->disk_ = std::make_unique<Disk>(store, order);
      image->volume_ = std::make_unique<ProdosVolume>(*image->disk_);
      image->look_for_dos_beside_prodos();
      return image;
    }
  }
  // The VTOC sits where both orders put it: how the whole disk reads tells them apart, and
  // on a tie the likelier order (the name's hint) comes first.
  int best_score = -1;
  for (SectorOrder order : image->image_.orders) {
    Disk disk(store, order);
    if (Dos33Volume::recognises(disk)) {
      const int score = Dos33Volume::reading_score(disk, program_holds);
      if (score > best_score) {
        best_score = score;
        image->disk_ = std::make_unique<Disk>(store, order);
      }
    }
  }
  if (image->disk_) {
    image->volume_ = std::make_unique<Dos33Volume>(*image->disk_);
    return image;
  }
  why.no_file_system = true;
  why.container = image->image_;
  return nullptr;
}

// Both whole, apart, and each one's map keeping the other's blocks from its own files.
void DiskImage::look_for_dos_beside_prodos() {
  if (!disk_->is_floppy() || !Dos33Volume::recognises(*disk_)) {
    return;
  }
  auto dos = std::make_unique<Dos33Volume>(*disk_);
  const std::uint32_t blocks = disk_->block_count();
  std::vector<bool> prodos_blocks(blocks, false);
  std::vector<bool> dos_blocks(blocks, false);
  bool whole = volume_->footprint(prodos_blocks);
  whole = dos->footprint(dos_blocks) && whole;
  for (std::uint32_t block = 0; block < blocks && whole; ++block) {
    const bool apart = !(prodos_blocks[block] && dos_blocks[block]);
    const bool kept = (!prodos_blocks[block] || dos->marks_used(block)) &&
                      (!dos_blocks[block] || volume_->marks_used(block));
    whole = apart && kept;
  }
  if (whole) {
    second_volume_ = std::move(dos);
    return;
  }
  dos_remains_ = true;
}

std::unique_ptr<DiskImage> DiskImage::of_files(std::shared_ptr<AppleVolume> volume) {
  std::unique_ptr<DiskImage> image(new DiskImage);
  image->volume_ = std::move(volume);
  return image;
}

}  // namespace verdanix::disk
