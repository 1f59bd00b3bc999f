#pragma once

#include <cstddef>
#include <string_view>

namespace verdanix {

/// What a collector wants to know of a program image before trusting its listing.
struct ProgramReport {
  std::size_t lines = 0;
  /// Bytes after the end marker: code hidden from the listing.
  std::size_t bytes_after_end = 0;
  bool links_hold = false;     ///< each line's link leads to the next
  bool out_of_order = false;   ///< a line number not above the one before
  bool above_63999 = false;    ///< a line number Applesoft would not take typed
  std::size_t long_lines = 0;  ///< lines whose listing passes Applesoft's 239 typed characters
  bool verdanix_cuts = false;  ///< longer than verdanix reads
};

/// Walks the program's line records (and its listing, for the lines' lengths).
ProgramReport report_on(std::string_view program);

}  // namespace verdanix
