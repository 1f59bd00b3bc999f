#include "disk/image/container.h"

#include <algorithm>
#include <string_view>

#include "disk/image/formats.h"
#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

bool open_unpacked(ByteSource& source, bool prefer_prodos_order, OpenedImage& image,
                   ImageProblem& why);

// A gzip file, inflated up to the largest image, holds one image of the others.
bool open_gzip(ByteSource& source, bool prefer_prodos_order, OutputFiles* scratch_files,
               OpenedImage& image, ImageProblem& why) {
  if (source.size() > kLargestImage) {
    why.fact = "gzip file larger than any disk";
    return false;
  }
  UnpackedBytes unpacked(UnpackRoom{kLargestImage, scratch_files});
  if (!inflate_source(source, 0, source.size(), Deflated::gzip, unpacked, why.fact)) {
    return false;
  }
  image.unpacked = unpacked.finish();
  if (!open_unpacked(*image.unpacked, prefer_prodos_order, image, why)) {
    why.in_gzip = true;
    return false;
  }
  image.gzipped = true;
  return true;
}

bool open_unpacked(ByteSource& source, bool prefer_prodos_order, OpenedImage& image,
                   ImageProblem& why) {
  const std::uint64_t size = source.size();
  if (size == 0) {
    why.fact = "empty file (0 bytes), not a disk image";
    return false;
  }
  const std::string start = source.read_up_to(0, kWozHeader);
  if (start.size() < std::min<std::uint64_t>(size, kWozHeader)) {
    why.fact = "the image file could not be read";
    return false;
  }
  if (start.substr(0, 4) == "2IMG") {
    return open_two_img(source, image, why);
  }
  if (has_woz_signature(start)) {
    return open_woz(source, image, why);
  }
  if (open_nibbles(source, 0, size, image)) {
    image.kind = ContainerKind::nibbles;
    return true;
  }
  if (open_sectors(source, 0, size, both_orders(prefer_prodos_order), image)) {
    image.kind = size == kFloppyBytes      ? ContainerKind::floppy
                 : size == kOldFloppyBytes ? ContainerKind::thirteen_sector
                                           : ContainerKind::blocks;
    return true;
  }
  why.unread = {Unread::image_size, size};
  return false;
}

// DOS 3.3 disks are .dsk or .do, ProDOS-order ones .po.
bool named_prodos_order(std::string_view name) {
  if (name.size() < 3) {
    return false;
  }
  const std::string_view end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'p' || end[1] == 'P') && (end[2] == 'o' || end[2] == 'O');
}

}  // namespace

bool open_image(ByteSource& source, std::string_view name, OpenedImage& image, ImageProblem& why,
                OutputFiles* scratch_files) {
  const bool prefer_prodos_order = named_prodos_order(name);
  if (is_gzip(source.read_up_to(0, 3))) {
    return open_gzip(source, prefer_prodos_order, scratch_files, image, why);
  }
  return open_unpacked(source, prefer_prodos_order, image, why);
}

}  // namespace verdanix::disk
