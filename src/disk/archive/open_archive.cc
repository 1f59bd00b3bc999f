#include "disk/archive/open_archive.h"

#include <string_view>

#include "disk/archive/binary_two/binary_two.h"
#include "disk/archive/nufx/nufx.h"
#include "disk/archive/zip_archive.h"
#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

// Enough of the start for every kind's signature.
constexpr std::size_t kSignatureBytes = 20;

bool is_archive(std::string_view start) {
  return is_zip(start) || is_binary_two(start) || is_nufx(start);
}

// The bytes a gzip file holds; null with the reason in `why`. The allowance is asked
// before the unpacking is judged whole, so a spent budget is what is told.
std::shared_ptr<ByteSource> gunzipped(ByteSource& source, const UnpackRoom& room, std::string& why,
                                      const UnpackAllowance& allow_unpacked) {
  UnpackedBytes bytes(UnpackRoom{room.limit, room.scratch_files});
  const bool whole = inflate_source(source, 0, source.size(), Deflated::gzip, bytes, why);
  if (allow_unpacked && !allow_unpacked(bytes.size(), why)) {
    return nullptr;
  }
  return whole ? bytes.finish() : nullptr;
}

OpenedArchive open_unpacked(const std::shared_ptr<ByteSource>& source, const UnpackRoom& room,
                            std::string& why) {
  const std::string start = source->read_up_to(0, kSignatureBytes);
  if (is_nufx(start)) {
    return {NufxArchive::open(source, room, why), ArchiveKind::nufx};
  }
  if (is_self_extracting(*source)) {
    return {NufxArchive::open(
                std::make_shared<WindowByteSource>(source, kSelfExtractingArchiveAt,
                                                   source->size() - kSelfExtractingArchiveAt),
                room, why),
            ArchiveKind::nufx};
  }
  if (is_binary_two(start)) {
    return {BinaryTwoArchive::open(source, room, why), ArchiveKind::binary_two};
  }
  return {ZipArchive::open(source, room, why), ArchiveKind::zip};
}

}  // namespace

bool holds_archive(ByteSource& source) {
  const std::string start = source.read_up_to(0, kSignatureBytes);
  return is_archive(start) || is_self_extracting(source) ||
         (is_gzip(start) && is_archive(gzip_start(source, kSignatureBytes)));
}

OpenedArchive open_archive(std::shared_ptr<ByteSource> source, const UnpackRoom& room,
                           std::string& why, const UnpackAllowance& allow_unpacked) {
  if (is_gzip(source->read_up_to(0, kSignatureBytes))) {
    source = gunzipped(*source, room, why, allow_unpacked);
    if (!source) {
      return {};
    }
  }
  return open_unpacked(source, room, why);
}

}  // namespace verdanix::disk
