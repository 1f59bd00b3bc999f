// Any program through the lossless listing and back: the input's bytes, split at each 0
// into line statements (a line's number from the two bytes before it), make an image linked
// for $0801; tokenise of its lossless listing must give that image back byte for byte, read
// as a listing, and the listing of what comes back must be the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "basic/applesoft/listing.h"
#include "basic/applesoft/lossless_listing.h"
#include "basic/applesoft/tokeniser.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string image_of(std::string_view input) {
  std::string image;
  for (std::size_t at = 0; at + 2 <= input.size();) {
    const auto number = static_cast<unsigned>(static_cast<unsigned char>(input[at]) |
                                              static_cast<unsigned char>(input[at + 1]) << 8);
    at += 2;
    std::size_t end = input.find('\0', at);
    end = end == std::string_view::npos ? input.size() : end;
    const std::string_view statement = input.substr(at, end - at);
    const auto link = static_cast<unsigned>(0x0801 + image.size() + 4 + statement.size() + 1);
    image += {static_cast<char>(link & 0xFF), static_cast<char>((link >> 8) & 0xFF),
              static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
    image += statement;
    image.push_back('\0');
    at = end + 1;
  }
  return image + std::string(2, '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  const std::string image = image_of(std::string_view(reinterpret_cast<const char*>(data), size));
  if (image.size() > kReadLimit) {
    return 0;  // tokenise makes nothing verdanix would not read
  }
  const std::string text = lossless_listing_text(image).listing.text;
  const TokenisedProgram back = tokenise(text);
  require(back.error.empty());
  require(back.image == image);
  require(back.was_listing || text.empty());
  require(lossless_listing_text(back.image).listing.text == text);
  return 0;
}
