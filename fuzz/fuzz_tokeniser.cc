// Any text through the tokeniser: a program image comes out whole (its links holding,
// within what verdanix reads) or a refusal with its row, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "basic/applesoft/line_links.h"
#include "basic/applesoft/listing.h"
#include "basic/applesoft/tokeniser.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TokenisedProgram program = tokenise(text);
  if (!program.error.empty()) {
    require(program.image.empty() && program.error_row > 0);
    return 0;
  }
  require(program.image.size() >= 2 && program.image.size() <= kReadLimit);
  require(line_links_hold(program.image));
  return 0;
}
