#include "frontends/web/stored_zip.h"

#include <array>

namespace verdanix::web {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint16_t kVersion = 20;         // 2.0: what a stored member needs
constexpr std::uint16_t kFirstDosDate = 0x21;  // 1980-01-01
constexpr std::uint16_t kNamesInUtf8 = 0x800;

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  }
}

// The fields a member's local header and its central directory entry share: version needed,
// flags, method, time, date, CRC, sizes, name length.
void put_member_facts(std::string& out, const std::string& name, std::string_view bytes) {
  put(out, kVersion, 2);
  put(out, kNamesInUtf8, 2);
  put(out, 0, 2);  // stored
  put(out, 0, 2);
  put(out, kFirstDosDate, 2);
  put(out, zip_crc32(bytes), 4);
  put(out, static_cast<std::uint32_t>(bytes.size()), 4);
  put(out, static_cast<std::uint32_t>(bytes.size()), 4);
  put(out, static_cast<std::uint32_t>(name.size()), 2);
}

}  // namespace

std::uint32_t zip_crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t value = n;
      for (int bit = 0; bit < 8; ++bit) {
        value = (value & 1U) != 0 ? 0xEDB88320U ^ (value >> 1) : value >> 1;
      }
      entries[n] = value;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char byte : bytes) {
    crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFU;
}

std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  std::string directory;
  for (const auto& [name, bytes] : files) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    put(out, kLocalHeader, 4);
    put_member_facts(out, name, bytes);
    put(out, 0, 2);  // no extra field
    out += name;
    out += bytes;
    put(directory, kCentralHeader, 4);
    put(directory, kVersion, 2);
    put_member_facts(directory, name, bytes);
    put(directory, 0, 2);  // extra field
    put(directory, 0, 2);  // comment
    put(directory, 0, 2);  // disk
    put(directory, 0, 2);  // internal attributes
    put(directory, 0, 4);  // external attributes
    put(directory, offset, 4);
    directory += name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put(out, kEndRecord, 4);
  put(out, 0, 4);  // this disk, the directory's disk
  put(out, static_cast<std::uint32_t>(files.size()), 2);
  put(out, static_cast<std::uint32_t>(files.size()), 2);
  put(out, static_cast<std::uint32_t>(directory.size()), 4);
  put(out, directory_offset, 4);
  put(out, 0, 2);  // no comment
  return out;
}

}  // namespace verdanix::web
