// Deflate through zlib, where the build has it.
#include <zlib.h>

#include <algorithm>

#include "disk/image/inflate_pieces.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kChunk = kInflateInput;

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

}  // namespace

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

}  // namespace verdanix::disk
