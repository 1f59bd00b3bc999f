// Any bytes as a deflate stream, raw, zlib or gzip, given to the program's own inflater in
// pieces of any size; the first byte chooses the wrapping (its low two bits) and the size
// of the pieces (the rest: 0 for all at once). The inflater stops at its end or its
// damage, every call makes at most a piece, and no more than the limit is taken. Then the
// bytes, compressed by the program's own compressor, must inflate back to themselves.
// A fault shows as a crash, a sanitizer report, a time-out or a broken property.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "disk/image/deflate.h"
#include "disk/image/inflate.h"

namespace {

using verdanix::disk::Deflated;
using verdanix::disk::Inflater;

constexpr std::size_t kLimit = 4 << 20;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Inflates the stream in pieces; true with `out` at its end, false at damage, a cut or
// the limit.
bool inflate(Deflated wrapping, std::string_view stream, std::size_t piece, std::string& out) {
  Inflater inflater(wrapping);
  for (;;) {
    const Inflater::Step step = inflater.inflate();
    require(inflater.output().size() <= Inflater::kPiece + 258);
    if (step == Inflater::Step::damaged) {
      require(!inflater.why().empty());
      return false;
    }
    out.append(inflater.output());
    if (step == Inflater::Step::end) {
      return true;
    }
    if (out.size() > kLimit) {
      return false;
    }
    if (step == Inflater::Step::wants_input) {
      if (stream.empty()) {
        return false;
      }
      const std::size_t count = piece == 0 || piece > stream.size() ? stream.size() : piece;
      inflater.give(stream.substr(0, count));
      stream.remove_prefix(count);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Deflated wrappings[] = {Deflated::raw, Deflated::zlib, Deflated::gzip, Deflated::raw};
  const Deflated wrapping = wrappings[data[0] & 3];
  const std::size_t piece = data[0] >> 2;
  std::string whole;
  const bool ended = inflate(wrapping, stream, 0, whole);
  // In pieces, the same bytes and the same end.
  std::string pieced;
  require(inflate(wrapping, stream, piece, pieced) == ended);
  require(pieced == whole || !ended);
  // And the program's own compression of the bytes comes back as they were.
  std::string back;
  require(inflate(Deflated::raw, verdanix::disk::deflate_fixed(stream), piece, back));
  require(back == stream);
  return 0;
}
