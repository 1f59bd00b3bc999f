#pragma once

#include <cstdint>
#include <string_view>

namespace verdanix::disk {

/// The CRC-32 that gzip and zip record (reflected, polynomial 0xEDB88320), carried on over
/// `bytes` from the CRC of the bytes before them (0 for none).
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes);

/// The Adler-32 a zlib stream ends with, carried on over `bytes` from the sum of the bytes
/// before them (1 for none).
std::uint32_t adler32_update(std::uint32_t adler, std::string_view bytes);

}  // namespace verdanix::disk
