#pragma once

#include <cstdint>

namespace verdanix::disk {

/// What bytes are, or what they use, that is not read here: told as a code with its details,
/// so each front end words it its own way.
enum class Unread {
  nothing,
  image_size,            ///< no disk image has `detail` bytes
  two_img_data,          ///< 2IMG data of format `detail` and `length` bytes
  woz_three_and_a_half,  ///< a WOZ image of a 3.5-inch disk
  nufx_format,           ///< a NuFX thread compressed with format `detail`
  zip_encrypted,         ///< an encrypted zip member
  zip_method,            ///< a zip member compressed with method `detail`
};

struct UnreadFeature {
  Unread what = Unread::nothing;
  std::uint64_t detail = 0;
  std::uint64_t length = 0;

  explicit operator bool() const { return what != Unread::nothing; }
};

}  // namespace verdanix::disk
