#include "disk/listing.h"

#include "common/failure.h"
#include "translate/keyword_table.h"
#include "translate/line_decoder.h"

namespace verdanix::disk {

Listing list_program(std::string_view program) {
  static const KeywordTable keywords;
  Listing listing;
  LineDecoder decoder(keywords, program);
  ListingLine line;
  try {
    while (decoder.next_line(line)) {
      listing.text += line;
      listing.text += "\r\n";
      ++listing.lines;
    }
  } catch (const Failure& failure) {
    if (failure.number != failure::kTooLong) {
      throw;
    }
    listing.line_too_long = true;
  }
  return listing;
}

}  // namespace verdanix::disk
