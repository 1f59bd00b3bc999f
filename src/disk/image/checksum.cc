#include "disk/image/checksum.h"

#include <array>

namespace verdanix::disk {
namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;

// Four tables, so that four bytes are folded in at once (the CRC of a 32 MB volume is
// checked on every read of it).
constexpr CrcTables make_crc_tables() {
  CrcTables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? 0xEDB88320U ^ (crc >> 1) : crc >> 1;
    }
    tables[0][byte] = crc;
  }
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    for (std::size_t table = 1; table < tables.size(); ++table) {
      const std::uint32_t before = tables[table - 1][byte];
      tables[table][byte] = (before >> 8) ^ tables[0][before & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables kCrcTables = make_crc_tables();

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  std::size_t at = 0;
  for (; at + 4 <= bytes.size(); at += 4) {
    crc ^= byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
           byte_at(bytes, at + 3) << 24;
    crc = kCrcTables[3][crc & 0xFF] ^ kCrcTables[2][(crc >> 8) & 0xFF] ^
          kCrcTables[1][(crc >> 16) & 0xFF] ^ kCrcTables[0][crc >> 24];
  }
  for (; at < bytes.size(); ++at) {
    crc = kCrcTables[0][(crc ^ byte_at(bytes, at)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

std::uint32_t adler32_update(std::uint32_t adler, std::string_view bytes) {
  constexpr std::uint32_t kModulus = 65521;
  // The most bytes summed before the sums must be reduced, so that they never overflow.
  constexpr std::size_t kRun = 5552;
  std::uint32_t low = adler & 0xFFFF;
  std::uint32_t high = adler >> 16;
  while (!bytes.empty()) {
    const std::size_t run = bytes.size() < kRun ? bytes.size() : kRun;
    for (std::size_t at = 0; at < run; ++at) {
      low += byte_at(bytes, at);
      high += low;
    }
    low %= kModulus;
    high %= kModulus;
    bytes.remove_prefix(run);
  }
  return high << 16 | low;
}

}  // namespace verdanix::disk
