#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace verdanix {

/// The number `count` bytes from `at` hold, lowest byte first, as Apple II and PC formats
/// store them. The bytes must be there.
inline std::uint32_t little_endian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

/// The two-byte number at `at`, lowest byte first.
inline std::uint32_t word_at(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
}

/// Stores the low two bytes of `value` at `at`, lowest byte first.
inline void put_word(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace verdanix
