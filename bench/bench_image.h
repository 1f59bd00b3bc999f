#pragma once

#include <string>

namespace verdanix::bench {

/// The size of the largest input a run reads, and so of the benchmark images.
inline constexpr std::size_t kImageSize = 32750;

/// The synthetic benchmark image, of exactly kImageSize bytes, made the same way on every
/// machine: many short lines of random bytes, a third of them keywords, now and then a
/// dropped control byte (every byte value from 1 to 255 occurs), then the zero link and
/// filler zeros. About twice a real program's keyword density.
std::string synthetic_image();

/// A long program of ordinary Applesoft lines (assignments, loops, PRINT, IF ... THEN,
/// GOSUB, graphics, remarks and data), tokenised as the APPLE ][ keeps them: no blanks
/// outside quotes, no control bytes, no unused codes. As close to kImageSize bytes as
/// whole lines allow, then the zero link.
std::string applesoft_image();

/// One record whose listing line is exactly 32,750 characters long, the longest a line
/// may be: the longest keyword over and over, topped up with plain characters.
std::string worst_case_image();

}  // namespace verdanix::bench
