#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "basic/applesoft/keyword_table.h"
#include "basic/applesoft/line_decoder.h"
#include "basic/dialect.h"
#include "common/byte_text.h"

namespace verdanix {

/// What verdanix reads of a program file at the most: as much as one of its texts holds.
inline constexpr std::size_t kReadLimit = ByteText::kMaxLength;
/// The listing file's name is the program's stem and this.
inline constexpr std::string_view kListingExtension = ".axl";
/// Every listing line ends so, in the file and on standard output.
inline constexpr std::string_view kListingLineEnd = "\r\n";

/// The one keyword table every listing is made with.
const KeywordTable& keyword_table();

/// Hands each line of the program's listing, as it shows (no line end), to `each` in
/// order. A line that would pass kReadLimit characters is failure 15, thrown as the
/// decoder throws it, after the lines before it.
template <typename Each>
void for_each_listing_line(std::string_view program, Each&& each) {
  LineDecoder decoder(keyword_table(), program);
  ListingLine line;
  while (decoder.next_line(line)) {
    each(line);
  }
}

/// The listing of the whole program, however long.
Listing listing_text(std::string_view program);

}  // namespace verdanix
