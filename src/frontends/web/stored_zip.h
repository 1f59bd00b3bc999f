#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace verdanix::web {

/// The CRC-32 of the bytes, as zip records it.
std::uint32_t zip_crc32(std::string_view bytes);

/// A zip archive of the files (path, bytes) stored without compression, in the order given,
/// each dated 1 January 1980.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace verdanix::web
