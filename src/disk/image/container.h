#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/encoding/sectors.h"
#include "disk/image/byte_source.h"
#include "platform/output_files.h"

namespace verdanix::disk {

/// How an image file stores its disk, for rooms to compare (a gzip file says so apart).
enum class ContainerKind { floppy, thirteen_sector, blocks, nibbles, two_img, woz };

/// The sectors an image file holds, however it stores them.
struct OpenedImage {
  ContainerKind kind = ContainerKind::floppy;
  bool gzipped = false;   ///< the image is the unpacked bytes of a gzip file
  std::string container;  ///< what the file is, as the catalog names it
  std::unique_ptr<SectorStore> store;
  /// The sector orders the stored bytes may be in, the likelier first.
  std::vector<SectorOrder> orders;
  /// The uncompressed bytes of a gzip file, which the store reads.
  std::shared_ptr<ByteSource> unpacked;
};

/// The largest image read: a ProDOS volume of 65,536 blocks.
inline constexpr std::uint64_t kLargestImage = 65536ULL * kBlockSize;

/// Recognises the image by its content: gzip, 2IMG and WOZ by their signature, nibble
/// images and raw sector images by their size (a gzip file holds one of the others).
/// The file's `name` is only a hint: where both sector orders fit, a name ending in .po (case
/// ignored) puts ProDOS order first. False, with the reason in `why`, for bytes that are no
/// image this reads. A gzip file is inflated into a scratch file of `scratch_files` past
/// what memory keeps; with none, into memory.
bool open_image(ByteSource& source, std::string_view name, OpenedImage& image, std::string& why,
                OutputFiles* scratch_files = nullptr);

}  // namespace verdanix::disk
