#include "basic/applesoft/line_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"

namespace verdanix {
namespace {

std::vector<std::string> decode_all(const std::string& bytes) {
  const KeywordTable keywords;
  const ProgramImage image(bytes);
  LineDecoder decoder(keywords, image);
  std::vector<std::string> lines;
  ListingLine line;
  while (decoder.next_line(line)) {
    lines.emplace_back(line);
  }
  EXPECT_FALSE(decoder.next_line(line)) << "exhaustion stays reported";
  return lines;
}

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) {
    text.push_back(static_cast<char>(value));
  }
  return text;
}

struct DecodeCase {
  const char* what;
  std::string image;
  std::vector<std::string> lines;
};

TEST(LineDecoder, DecodesRecordsByteClassByByteClass) {
  const DecodeCase cases[] = {
      {"empty image", "", {}},
      {"zero link at once", bytes({0, 0, 10, 0, 'X', 0}), {}},
      {"GOTO 10", bytes({1, 8, 10, 0, 0xAB, '1', '0', 0, 0, 0}), {" 10  GOTO 10"}},
      {"A = 5", bytes({1, 8, 20, 0, 'A', 0xD0, '5', 0, 0, 0}), {" 20 A = 5"}},
      {"line 0 and 65535",
       bytes({1, 8, 0, 0, 'A', 0, 1, 8, 0xFF, 0xFF, 'B', 0, 0, 0}),
       {" 0 A", " 65535 B"}},
      {"bytes 1 and 30 dropped, 31 and 127 kept",
       bytes({1, 8, 1, 0, 1, 30, 31, 127, 0, 0, 0}),
       {" 1 \x1f\x7f"}},
      {"128 and 255 expanded", bytes({1, 8, 2, 0, 128, 255, 0, 0, 0}), {" 2  END  u255 "}},
      {"keywords inside quotes and REM expanded",
       bytes({1, 8, 3, 0, 0xB2, '"', 0xBA, '"', 0, 0, 0}),
       {" 3  REM \" PRINT \""}},
      {"no statement bytes", bytes({1, 8, 5, 0, 0, 1, 8, 6, 0, 'Z', 0, 0, 0}), {" 5 ", " 6 Z"}},
      {"end of image inside the statement", bytes({1, 8, 7, 0, 'A', 'B'}), {" 7 AB"}},
      {"filler after the zero link never decoded",
       bytes({1, 8, 8, 0, 'A', 0, 0, 0, 1, 8, 9, 0, 'B', 0}),
       {" 8 A"}},
      {"link high byte missing", bytes({1, 8, 4, 0, 'A', 0, 7}), {" 4 A", "-257 "}},
      {"line number high byte missing", bytes({1, 8, 10}), {"-246 "}},
      {"line number missing", bytes({1, 8}), {"-257 "}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(c.lines, decode_all(c.image)) << c.what;
  }
}

int failure_of_decoding(const std::string& image_bytes) {
  const KeywordTable keywords;
  const ProgramImage image(image_bytes);
  LineDecoder decoder(keywords, image);
  ListingLine line;
  try {
    while (decoder.next_line(line)) {
    }
  } catch (const Failure& failure) {
    EXPECT_EQ(place::kDecodeLine, failure.place);
    return failure.number;
  }
  return 0;
}

TEST(LineDecoder, ALineMayReachButNotPassTheLimit) {
  // " 10000 " plus 32,743 statement characters is exactly 32,750.
  const std::string header = bytes({1, 8, 0x10, 0x27});
  const std::vector<std::string> longest =
      decode_all(header + std::string(32743, 'A') + bytes({0}));
  ASSERT_EQ(1u, longest.size());
  EXPECT_EQ(32750u, longest[0].size());
  EXPECT_EQ(15, failure_of_decoding(header + std::string(32744, 'A') + bytes({0})));
  // Keyword codes grow the text fast: 4,100 " RETURN " texts pass it.
  EXPECT_EQ(15, failure_of_decoding(header + std::string(4100, '\xB1')));
}

// Every number a line can show: 0 to 65535 from a whole header, -256 to -1 when the image
// ends after the number's low byte, -257 when it ends after the link.
TEST(LineDecoder, LineNumbersAreWrittenAsNumberText) {
  for (long value = -257; value <= 65535; ++value) {
    std::string image = bytes({1, 8});
    if (value >= 0) {
      image += bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8), 0});
    } else if (value >= -256) {
      image += bytes({static_cast<int>(value + 256)});
    }
    const std::vector<std::string> lines = decode_all(image);
    ASSERT_EQ(1u, lines.size()) << value;
    ASSERT_EQ(number_text(value) + " ", lines[0]) << value;
  }
}

}  // namespace
}  // namespace verdanix
