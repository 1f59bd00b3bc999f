#include "disk/image/checksum.h"

#include <array>
#include <bit>
#include <cstring>

namespace verdanix::disk {
namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Eight tables, so that eight bytes are folded in at once: every member of a zip is
// checked, so a collection's CRCs cost as much as its inflating otherwise.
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

// The four bytes at `at` as a little-endian number.
std::uint32_t word_at(std::string_view bytes, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
  }
  return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
         byte_at(bytes, at + 3) << 24;
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  std::size_t at = 0;
  const auto& t = kCrcTables;
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint32_t low = crc ^ word_at(bytes, at);
    const std::uint32_t high = word_at(bytes, at + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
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
