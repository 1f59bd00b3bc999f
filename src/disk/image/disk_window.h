#pragma once

// Where the disk lies in an image file that can be written where it lies.
#include <cstdint>
#include <string>

#include "disk/image/byte_source.h"
#include "disk/image/container.h"

namespace verdanix::disk {

/// The bytes of an image file that are its disk: all of a raw image, a 2IMG file's disk
/// data (its header, comment and creator's chunk stay as they are).
struct DiskWindow {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

/// Why the disk of an image file cannot be written where it lies.
enum class WindowProblem {
  none,
  not_raw_or_two_img,  ///< nibbles, WOZ, gzip, or a 13-sector image
  damaged_header,      ///< the 2IMG header is cut short or points past the end
  locked,              ///< bit 31 of the 2IMG flags
  two_img_nibbles,     ///< a 2IMG of nibbles
  data_in_header,      ///< the 2IMG disk data begins inside its header
  chunk_in_data,       ///< the 2IMG comment or creator's chunk lies inside its disk data
};

/// The window of the disk in `source`, opened as `opened`; else the problem (for a damaged
/// header, what is wrong with it in `why`).
WindowProblem writable_window(ByteSource& source, const OpenedImage& opened, DiskWindow& window,
                              std::string& why);

}  // namespace verdanix::disk
