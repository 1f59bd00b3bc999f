// Deflate through the program's own inflater (inflate.h) and compressor (deflate.h), for
// builds without zlib (and with VERDANIX_OWN_INFLATE).
#include <algorithm>

#include "disk/image/deflate.h"
#include "disk/image/inflate.h"
#include "disk/image/inflate_pieces.h"

namespace verdanix::disk {

Inflated inflate_pieces(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                        Deflated wrapping, const std::function<bool(std::string_view)>& take) {
  Inflater inflater(wrapping);
  std::uint64_t read = 0;
  for (;;) {
    const Inflater::Step step = inflater.inflate();
    if (step == Inflater::Step::damaged) {
      return Inflated::damaged;
    }
    if (!take(inflater.output())) {
      return Inflated::stopped;
    }
    if (step == Inflater::Step::end) {
      return Inflated::whole;
    }
    if (step == Inflater::Step::wants_input) {
      if (read >= length) {
        return Inflated::damaged;  // cut short
      }
      const std::string input = source.read_up_to(
          offset + read,
          static_cast<std::size_t>(std::min<std::uint64_t>(kInflateInput, length - read)));
      if (input.empty()) {
        return Inflated::unreadable;
      }
      read += input.size();
      inflater.give(input);
    }
  }
}

bool gzip_of(std::string_view data, std::string& out) {
  out = gzip_fixed(data);
  return true;
}

}  // namespace verdanix::disk
