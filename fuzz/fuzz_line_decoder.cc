// Any program image through the line decoder. A fault shows as a crash, a sanitizer report
// or a broken property: a line past 32,750 characters, a failure other than 15, two decodes
// of one image that differ, a line made of bytes after the zero link, or an exhausted
// decoder that yields again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "basic/applesoft/keyword_table.h"
#include "basic/applesoft/line_decoder.h"
#include "common/failure.h"

namespace verdanix {
namespace {

struct Decoded {
  std::vector<std::string> lines;
  bool too_long = false;  ///< failure 15 ended the decoding
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

Decoded decode(const KeywordTable& keywords, const ProgramImage& image) {
  Decoded decoded;
  LineDecoder decoder(keywords, image);
  ListingLine line;
  try {
    while (decoder.next_line(line)) {
      require(line.size() <= ByteText::kMaxLength);
      decoded.lines.emplace_back(line);
      require(decoded.lines.size() <= image.length());  // each line uses at least one byte
    }
  } catch (const Failure& failure) {
    require(failure.number == failure::kTooLong && failure.place == place::kDecodeLine);
    decoded.too_long = true;
    return decoded;
  }
  for (int again = 0; again < 3; ++again) {
    require(!decoder.next_line(line));  // exhaustion stays reported
  }
  return decoded;
}

// Where the image ends as a program: right after the zero link, found by walking the
// records apart from the decoder (link, number, statement bytes up to a 0 byte).
std::size_t program_end(std::string_view image) {
  std::size_t position = 0;
  while (position + 1 < image.size()) {
    if (image[position] == 0 && image[position + 1] == 0) {
      return position + 2;
    }
    position += 4;
    while (position < image.size() && image[position++] != 0) {
    }
  }
  return image.size();
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  if (size > ByteText::kMaxLength) {
    return -1;  // the program never reads more; not worth keeping in the corpus
  }
  static const KeywordTable keywords;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProgramImage image(bytes);
  const Decoded first = decode(keywords, image);
  require(decode(keywords, image) == first);
  const std::size_t end = program_end(bytes);
  if (end < size) {
    require(decode(keywords, ProgramImage(bytes.substr(0, end))) == first);
  }
  return 0;
}
