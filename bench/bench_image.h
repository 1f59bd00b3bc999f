#pragma once

#include <string>

namespace verdanix::bench {

/// The size of the largest input a run reads, and so of the realistic image.
inline constexpr std::size_t kImageSize = 32750;

/// A program image of exactly kImageSize bytes made the same way on every machine: many
/// short lines of keywords, plain characters and dropped control bytes (every byte value
/// from 1 to 255 occurs), then the zero link and filler zeros.
std::string realistic_image();

/// One record whose listing line is exactly 32,750 characters long, the longest a line
/// may be: the longest keyword over and over, topped up with plain characters.
std::string worst_case_image();

}  // namespace verdanix::bench
