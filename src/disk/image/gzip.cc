// What every build does with deflate over the way it inflates (inflate_pieces.h).
#include "disk/image/gzip.h"

#include <algorithm>

#include "disk/image/checksum.h"
#include "disk/image/inflate_pieces.h"

namespace verdanix::disk {

bool inflate_source(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                    Deflated wrapping, UnpackedBytes& out, std::string& why, std::uint32_t* crc) {
  const std::string what = wrapping == Deflated::gzip ? "gzip" : "deflate";
  std::uint32_t running = 0;
  const Inflated end =
      inflate_pieces(source, offset, length, wrapping, [&](std::string_view piece) {
        if (crc != nullptr) {
          running = crc32_update(running, piece);
        }
        return out.append(piece);
      });
  if (crc != nullptr) {
    *crc = running;
  }
  if (end == Inflated::whole) {
    return true;
  }
  if (end == Inflated::stopped && out.over_limit()) {
    why = what + ": " + out.problem() + ", more than any disk";
  } else if (end == Inflated::stopped) {
    why = what + ": " + out.problem();
  } else if (end == Inflated::unreadable) {
    why = what + ": the file could not be read";
  } else {
    why = what + ": damaged or cut short";
  }
  return false;
}

std::string gzip_start(ByteSource& source, std::size_t count) {
  std::string start;
  inflate_pieces(source, 0, source.size(), Deflated::gzip, [&](std::string_view piece) {
    start.append(piece.substr(0, count - start.size()));
    return start.size() < count;
  });
  return start;
}

std::uint64_t gzip_length(ByteSource& source, std::uint64_t most) {
  std::uint64_t length = 0;
  inflate_pieces(source, 0, source.size(), Deflated::gzip, [&](std::string_view piece) {
    length += piece.size();
    return length < most;
  });
  return std::min(length, most);
}

bool gunzip(std::string_view compressed, std::uint64_t limit, std::string& out, std::string& why) {
  MemoryByteSource source(compressed);
  UnpackedBytes bytes(UnpackRoom{limit, nullptr});
  out.clear();
  if (!inflate_source(source, 0, source.size(), Deflated::gzip, bytes, why)) {
    return false;
  }
  out = whole_of(*bytes.finish());
  return true;
}

std::uint32_t crc32_of(ByteSource& source) {
  std::uint32_t crc = 0;
  std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), kInflateInput)),
                    '\0');
  for (std::uint64_t at = 0; at < source.size();) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size() - at, piece.size()));
    if (!source.read(at, reinterpret_cast<std::uint8_t*>(piece.data()), count)) {
      return 0;
    }
    crc = crc32_update(crc, std::string_view(piece).substr(0, count));
    at += count;
  }
  return crc;
}

}  // namespace verdanix::disk
