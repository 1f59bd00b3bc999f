#include <zlib.h>

#include <algorithm>
#include <functional>

#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

int window_bits(Deflated wrapping) {
  switch (wrapping) {
    case Deflated::gzip:
      return 16 + MAX_WBITS;
    case Deflated::zlib:
      return MAX_WBITS;
    case Deflated::raw:
      break;
  }
  return -MAX_WBITS;
}

enum class Inflated { whole, stopped, damaged, unreadable };

// Inflates a chunk of input at a time into a chunk of output, handing each piece to
// `take`, which stops it by returning false: so a small file claiming gigabytes costs no
// more than what `take` keeps.
Inflated inflate_pieces(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                        Deflated wrapping, const std::function<bool(std::string_view)>& take) {
  z_stream stream{};
  if (inflateInit2(&stream, window_bits(wrapping)) != Z_OK) {
    return Inflated::damaged;
  }
  std::string input;
  std::string output(kChunk, '\0');
  std::uint64_t read = 0;
  Inflated end = Inflated::damaged;
  for (int result = Z_OK; result == Z_OK;) {
    if (stream.avail_in == 0 && read < length) {
      input = source.read_up_to(
          offset + read, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - read)));
      if (input.empty()) {
        end = Inflated::unreadable;
        break;
      }
      read += input.size();
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(input.size());
    }
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(kChunk);
    result = inflate(&stream, Z_NO_FLUSH);
    const std::string_view piece(output.data(), kChunk - stream.avail_out);
    if ((result == Z_OK || result == Z_STREAM_END) && !take(piece)) {
      end = Inflated::stopped;
      break;
    }
    if (result == Z_STREAM_END) {
      end = Inflated::whole;
    } else if (result == Z_BUF_ERROR && stream.avail_in == 0 && read < length) {
      result = Z_OK;  // it wants more input, and there is more
    }
  }
  inflateEnd(&stream);
  return end;
}

}  // namespace

bool inflate_source(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                    Deflated wrapping, UnpackedBytes& out, std::string& why) {
  const std::string what = wrapping == Deflated::gzip ? "gzip" : "deflate";
  const Inflated end = inflate_pieces(source, offset, length, wrapping,
                                      [&](std::string_view piece) { return out.append(piece); });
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
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::uint64_t at = 0; at < source.size();) {
    const std::string piece = source.read_up_to(at, kChunk);
    if (piece.empty()) {
      return 0;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    at += piece.size();
  }
  return static_cast<std::uint32_t>(crc);
}

bool gzip_of(std::string_view data, std::string& out) {
  z_stream stream{};
  constexpr int kMemoryLevel = 8;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  out.assign(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool whole = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return whole;
}

bool reads_deflate() {
  return true;
}

}  // namespace verdanix::disk
