// Any bytes as a zip file, a Binary II file, a NuFX archive, ShrinkIt LZW and squeeze: the
// directory or headers walked and every member unpacked, each within the limit. A fault shows as a
// crash, a sanitizer report, a time-out or a member unpacked past its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "disk/archive/binary_two/binary_two.h"
#include "disk/archive/binary_two/squeeze.h"
#include "disk/archive/nufx/nufx.h"
#include "disk/archive/zip_archive.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void unpack_all(verdanix::disk::FileArchive& archive) {
  for (std::size_t member = 0; member < archive.members().size(); ++member) {
    std::string bytes;
    std::string why;
    const bool unpacked = archive.unpack(member, bytes, why);
    require(unpacked ? bytes.size() <= kLimit : !why.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix::disk;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // In memory only: the bytes unpacked stay there, however many the limit lets through.
  const auto source = std::make_shared<MemoryByteSource>(bytes);
  const UnpackRoom room{kLimit, nullptr};
  std::string why;
  if (const auto zip = ZipArchive::open(source, room, why)) {
    unpack_all(*zip);
  } else {
    require(!why.empty());
  }
  if (const auto binary_two = BinaryTwoArchive::open(source, room, why)) {
    unpack_all(*binary_two);
  }
  if (const auto nufx = NufxArchive::open(source, room, why)) {
    unpack_all(*nufx);
  }
  // The LZW of both versions straight from the bytes, as a thread would hand them.
  std::string out;
  for (int version : {1, 2}) {
    if (unpack_shrinkit(bytes, version, kLimit / 4, out, why)) {
      require(out.size() == kLimit / 4);
    }
  }
  // Squeeze straight from the bytes, as a squeezed Binary II file holds it.
  UnpackedBytes unsqueezed(room);
  if (unsqueeze(*source, 0, source->size(), unsqueezed, why)) {
    require(unsqueezed.size() <= kLimit);
  } else {
    require(!why.empty());
  }
  return 0;
}
