#include "basic/applesoft/listing.h"

#include "common/failure.h"

namespace verdanix {

const KeywordTable& keyword_table() {
  static const KeywordTable keywords;
  return keywords;
}

Listing listing_text(std::string_view program) {
  Listing listing;
  try {
    for_each_listing_line(program, [&](ListingLine line) {
      listing.text += line;
      listing.text += kListingLineEnd;
      ++listing.lines;
    });
  } catch (const Failure& failure) {
    if (failure.number != failure::kTooLong) {
      throw;
    }
    listing.line_too_long = true;
  }
  return listing;
}

}  // namespace verdanix
