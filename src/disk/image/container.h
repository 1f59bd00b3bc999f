#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/encoding/sectors.h"
#include "disk/image/byte_source.h"
#include "disk/image/unread.h"
#include "platform/output_files.h"

namespace verdanix::disk {

/// How an image file stores its disk, for rooms to compare (a gzip file says so apart).
enum class ContainerKind { floppy, thirteen_sector, blocks, nibbles, two_img, woz };

/// What an image file is, as the front end names it in the catalog.
struct ContainerFacts {
  ContainerKind kind = ContainerKind::floppy;
  bool gzipped = false;  ///< the image is the unpacked bytes of a gzip file
  int woz_version = 0;   ///< 1 or 2 for a WOZ file
};

/// Why bytes are no disk read here: a fact about them, or what they are or use that is not
/// read (a code the front end words).
struct ImageProblem {
  std::string fact;      ///< "2IMG header cut short" ...; empty where a code below tells it
  UnreadFeature unread;  ///< what is not read
  /// The container was read, and holds no file system read here.
  bool no_file_system = false;
  ContainerFacts container;  ///< which container, where `no_file_system`
  bool in_gzip = false;      ///< the problem is of the image a gzip file holds

  /// Whether nothing tells what is wrong (a refusal always says something).
  bool empty() const { return fact.empty() && !unread && !no_file_system; }
};

/// The sectors an image file holds, however it stores them.
struct OpenedImage : ContainerFacts {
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
/// image read here. A gzip file is inflated into a scratch file of `scratch_files` past
/// what memory keeps; with none, into memory.
bool open_image(ByteSource& source, std::string_view name, OpenedImage& image, ImageProblem& why,
                OutputFiles* scratch_files = nullptr);

}  // namespace verdanix::disk
