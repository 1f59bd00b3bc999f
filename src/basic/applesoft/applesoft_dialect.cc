#include "basic/applesoft/applesoft_dialect.h"

#include "basic/applesoft/line_links.h"
#include "basic/applesoft/listing.h"

namespace verdanix {
namespace {

class Applesoft final : public Dialect {
 public:
  const ProgramFileTypes& file_types() const override { return kApplesoftFiles; }
  bool plausible(std::string_view program) const override { return line_links_hold(program); }
  Listing listing(std::string_view program) const override { return listing_text(program); }
  std::string_view listing_extension() const override { return kListingExtension; }
};

}  // namespace

const Dialect& applesoft_dialect() {
  static const Applesoft applesoft;
  return applesoft;
}

bool applesoft_program_holds(BasicDialect dialect, std::string_view program) {
  return dialect == BasicDialect::applesoft && applesoft_dialect().plausible(program);
}

}  // namespace verdanix
