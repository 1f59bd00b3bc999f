#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"

namespace verdanix::disk {

/// True when the bytes start as a gzip file does (deflate, the only method it has).
inline bool is_gzip(std::string_view start) {
  return start.size() >= 3 && start.substr(0, 3) == std::string_view("\x1F\x8B\x08", 3);
}

/// How a deflate stream is wrapped: as a gzip file, as a zlib stream (its two-byte header
/// and Adler-32, as NuFX keeps it), or not at all (as zip members keep it).
enum class Deflated { gzip, zlib, raw };

/// Inflates the `length` bytes of `source` from `offset`, a piece at a time, into `out`;
/// false with the reason in `why` when the stream is damaged or cut short, or holds more
/// than `out` may take. Through zlib where the build has it, else the program's own
/// inflater (inflate.h), the messages the same.
/// With `crc`, the CRC-32 of the bytes inflated goes there, taken as they pass (so a zip
/// member's is checked without reading it all again).
bool inflate_source(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                    Deflated wrapping, UnpackedBytes& out, std::string& why,
                    std::uint32_t* crc = nullptr);

/// The first `count` bytes a gzip file holds, inflating no more than that; fewer when it
/// holds fewer or cannot be read.
std::string gzip_start(ByteSource& source, std::size_t count);

/// How many bytes a gzip file holds, counted without keeping them and no further than
/// `most`.
std::uint64_t gzip_length(ByteSource& source, std::uint64_t most);

/// The bytes a gzip file in memory holds, at most `limit` of them; false with the reason
/// in `why` as for inflate_source.
bool gunzip(std::string_view compressed, std::uint64_t limit, std::string& out, std::string& why);

/// The CRC-32 of all the source's bytes, as gzip and zip record it (0 where the source
/// cannot be read).
std::uint32_t crc32_of(ByteSource& source);

/// `data` compressed as a gzip file into `out` (zlib's best, or the program's own fixed
/// codes); false where zlib refuses.
bool gzip_of(std::string_view data, std::string& out);

}  // namespace verdanix::disk
