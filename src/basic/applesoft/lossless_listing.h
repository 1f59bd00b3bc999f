#pragma once

#include <cstddef>
#include <string_view>

#include "basic/applesoft/listing.h"

namespace verdanix {

/// The lossless listing's file name: the program's host name and this, never the listing's.
inline constexpr std::string_view kLosslessListingExtension = ".lossless.axl";

/// The program's listing that keeps every byte: UTF-8 text laid out as the listing (each line
/// and CR LF), where each byte the listing would drop or tokenise would read otherwise is a
/// lossless escape (escape_of): control bytes as their pictures, and a keyword byte in a
/// string, REM or DATA, a byte 235-255 there, a blank, lower-case letter or ? in code, or
/// letters in code spelling a keyword, as ⟦XX⟧. tokenise gives the program back from it, byte
/// for byte up to its end (links as for $0801). `bytes_after_end` counts what follows the end.
struct LosslessListing {
  Listing listing;
  std::size_t bytes_after_end = 0;
};
LosslessListing lossless_listing_text(std::string_view program);

}  // namespace verdanix
