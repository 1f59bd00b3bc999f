#include "basic/integer/integer_dialect.h"

#include "basic/integer/listing.h"
#include "basic/integer/program_report.h"

namespace verdanix {
namespace {

class IntegerBasic final : public Dialect {
 public:
  const ProgramFileTypes& file_types() const override { return kIntegerFiles; }
  // Every line's length byte leads to its end, and the program ends after a whole line.
  bool plausible(std::string_view program) const override {
    const integer_basic::ProgramReport report = integer_basic::report_on(program);
    return report.lines > 0 && !report.cut_line && !report.length_misses.any();
  }
  Listing listing(std::string_view program) const override {
    Listing listing;
    integer_basic::for_each_listing_line(
        program, [&](const integer_basic::ProgramLine&, std::string_view text) {
          listing.text.append(text).append(integer_basic::kListingLineEnd);
          ++listing.lines;
        });
    return listing;
  }
  std::string_view listing_extension() const override { return integer_basic::kListingExtension; }
};

}  // namespace

const Dialect& integer_dialect() {
  static const IntegerBasic integer;
  return integer;
}

}  // namespace verdanix
