#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace verdanix::disk {

/// What verdanix reads of a program file at the most.
inline constexpr std::size_t kVerdanixReadLimit = 32750;

/// A program's listing as verdanix writes it to the listing file: each line and CR LF.
struct Listing {
  std::string text;
  std::size_t lines = 0;
  /// A line would pass 32,750 characters (failure 15): the text holds the lines before it.
  bool line_too_long = false;
};

/// The listing of the whole program, through verdanix's own line decoder and keyword table.
Listing list_program(std::string_view program);

}  // namespace verdanix::disk
