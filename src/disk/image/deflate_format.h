#pragma once

#include <array>
#include <cstdint>

// The numbers of deflate's copies (RFC 1951, 3.2.5), shared by the inflater and the
// compressor.
namespace verdanix::disk::deflate_format {

inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

inline constexpr unsigned kEndOfBlock = 256;
inline constexpr unsigned kShortestCopy = 3;
inline constexpr unsigned kLongestCopy = 258;
/// How far back a copy may reach.
inline constexpr std::size_t kWindow = 32 * 1024;

/// The length of the fixed code of a literal or length symbol (RFC 1951, 3.2.6); every
/// distance symbol's is 5.
constexpr unsigned fixed_literal_length(unsigned symbol) {
  return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}

}  // namespace verdanix::disk::deflate_format
