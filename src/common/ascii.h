#pragma once

#include <string>
#include <string_view>

// The one ASCII case fold of the tree: only A-Z and a-z change, every other byte (high-bit
// Apple characters included) stays as it is.
namespace verdanix {

constexpr char ascii_upper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

constexpr char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

/// ASCII letters made capitals, every other byte as it is: names as DOS and ProDOS keep them.
inline std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper) {
    byte = ascii_upper(byte);
  }
  return upper;
}

/// ASCII letters made small, every other byte as it is: names compared ignoring case.
inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& byte : lower) {
    byte = ascii_lower(byte);
  }
  return lower;
}

}  // namespace verdanix
