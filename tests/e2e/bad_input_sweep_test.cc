// Bad input through the real program, headless: whatever the input file holds, the run ends
// within its time limit with exit status 0 and the listing the record rules give for the
// file's first 32,750 bytes (or, for a line past the limit, status 15 and the lines before
// it), and its memory does not grow with the size of the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "basic/applesoft/keyword_table.h"
#include "common/failure.h"
#include "e2e/program_runner.h"
#include "support/scratch_folder.h"

namespace verdanix {
namespace {

using doubles::ProgramRun;
using doubles::ScratchFolder;

constexpr std::size_t kReadLimit = 32750;
constexpr std::uint64_t kGibibyte = 1ULL << 30;

// What the program must leave: the decoded lines, each with CR LF, up to any line too long.
struct Expected {
  std::string listing;
  int status = 0;
};

// The listing written from the record rules alone, apart from the decoder under test: a
// byte past the image reads as -1, 1 to 30 are dropped, 31 to 127 shown, 128 and up
// expanded, and a line past 32,750 characters ends the run with failure 15.
Expected expected_for(const std::string& file_start) {
  static const KeywordTable keywords;
  const std::string image = file_start.substr(0, kReadLimit);
  std::size_t at = 0;
  const auto next_byte = [&]() -> long {
    const long byte = at < image.size() ? static_cast<std::uint8_t>(image[at]) : -1;
    ++at;
    return byte;
  };
  const auto next_word = [&] {
    const long low = next_byte();
    return low + 256 * next_byte();
  };
  Expected expected;
  while (at < image.size() && next_word() != 0) {
    const long number = next_word();
    std::string line = (number < 0 ? "-" : " ") + std::to_string(number < 0 ? -number : number);
    line += ' ';
    for (long byte = next_byte(); byte > 0; byte = next_byte()) {
      if (byte >= 128) {
        line += keywords.text(static_cast<std::uint8_t>(byte));
      } else if (byte >= 31) {
        line += static_cast<char>(byte);
      }
    }
    if (line.size() > kReadLimit) {
      expected.status = failure::kTooLong;
      break;
    }
    expected.listing += line + "\r\n";
  }
  return expected;
}

std::string record(int number, const std::string& statement) {
  std::string bytes = "\x01\x08";
  bytes.push_back(static_cast<char>(number & 0xFF));
  bytes.push_back(static_cast<char>(number >> 8));
  return bytes + statement + '\0';
}

std::string random_bytes(std::mt19937& random, std::size_t size, int lowest = 0) {
  std::uniform_int_distribution<int> byte(lowest, 255);
  std::string bytes(size, '\0');
  std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(byte(random)); });
  return bytes;
}

// Well-formed records of random statement bytes, the zero link, then random filler.
std::string random_program(std::mt19937& random) {
  std::string image;
  const int lines = std::uniform_int_distribution<int>(0, 200)(random);
  for (int k = 0; k < lines; ++k) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 300)(random);
    image += record(std::uniform_int_distribution<int>(0, 65535)(random),
                    random_bytes(random, length, 1));
  }
  image += std::string(2, '\0');
  return image + random_bytes(random, std::uniform_int_distribution<std::size_t>(0, 600)(random));
}

// One of the sweep's images: random bytes, a program, a program cut anywhere (inside a
// header too), or keyword codes only, which make lines far longer than their bytes.
std::string sweep_image(std::mt19937& random, int index) {
  static const std::size_t kSizes[] = {1, 5, 64, 1000, 32749, 32750, 32751, 50000};
  switch (index % 4) {
    case 0:
      return random_bytes(random, std::uniform_int_distribution<std::size_t>(
                                      0, kSizes[(index / 4) % std::size(kSizes)])(random));
    case 1:
      return random_program(random);
    case 2: {
      const std::string program = random_program(random);
      return program.substr(0,
                            std::uniform_int_distribution<std::size_t>(0, program.size())(random));
    }
    default:
      return record(
          10,
          random_bytes(random, std::uniform_int_distribution<std::size_t>(0, 40000)(random), 128));
  }
}

class RealProgram : public ::testing::Test {
 protected:
  // Translates a file holding `bytes`, then sized to `size` (a hole past the bytes).
  ProgramRun translate(const std::string& bytes, std::uint64_t size = 0) {
    directory_.remove("P.axl");
    directory_.write("P.BAS", bytes);
    if (size > bytes.size()) {
      EXPECT_EQ(0, ::truncate((directory_.path() + "/P.BAS").c_str(), static_cast<off_t>(size)));
    }
    doubles::ProgramStart start;
    start.directory = directory_.path();
    start.arguments = {"P.BAS"};
    return doubles::run_program(start);
  }

  void expect_listing(const std::string& bytes, std::uint64_t size, const std::string& what) {
    const Expected expected = expected_for(bytes);
    const ProgramRun run = translate(bytes, size);
    EXPECT_FALSE(run.timed_out) << what;
    slowest_ = std::max(slowest_, run.seconds);
    largest_rss_kb_ = std::max(largest_rss_kb_, run.peak_rss_kb);
    EXPECT_EQ(expected.status, run.status) << what;
    EXPECT_EQ(expected.listing, directory_.read("P.axl")) << what;
  }

  ScratchFolder directory_;
  double slowest_ = 0;
  long largest_rss_kb_ = 0;
};

// A line of exactly 32,750 characters: " 12345", a blank and 32,743 statement bytes.
std::string longest_line_image() {
  return record(12345, std::string(32743, 'A')) + std::string(2, '\0');
}

TEST_F(RealProgram, EdgeImagesGiveTheDecodersListing) {
  std::mt19937 random(7);
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t size = 0;
  } cases[] = {
      {"empty", ""},
      {"one byte", "\x01"},
      {"zero link", std::string(2, '\0')},
      {"cut in the link", "\x01\x08\x0a"},
      {"cut after the link", "\x01\x08"},
      {"cut in the number", std::string("\x01\x08\x0a", 3)},
      {"header only", std::string("\x01\x08\x0a\x00", 4)},
      {"a 32,750-character line", longest_line_image()},
      {"a line past 32,750 characters", record(1, std::string(32744, '\xB0'))},
      {"binary noise", random_bytes(random, kReadLimit)},
      {"binary noise past the read limit", random_bytes(random, 70000)},
      {"1 GiB of zeros", "", kGibibyte},
  };
  for (const auto& c : cases) {
    expect_listing(c.bytes, c.size, c.what);
  }
}

TEST_F(RealProgram, SeededRandomImagesGiveTheDecodersListing) {
  constexpr int kImages = 300;
  std::mt19937 random(20240611);  // fixed, so a failing image can be made again
  int too_long = 0;
  for (int index = 0; index < kImages; ++index) {
    const std::string image = sweep_image(random, index);
    too_long += expected_for(image).status != 0;
    expect_listing(
        image, 0,
        "image " + std::to_string(index) + " of " + std::to_string(image.size()) + " bytes");
    if (HasFailure()) {
      return;  // the first one tells
    }
  }
  std::cout << "sweep: " << kImages << " random images, " << too_long
            << " with a line past the limit; slowest run " << slowest_ << " s, largest peak RSS "
            << largest_rss_kb_ << " KiB\n";
  EXPECT_GT(too_long, 0) << "the sweep should reach the line limit";
}

TEST_F(RealProgram, PeakMemoryDoesNotGrowWithTheFileSize) {
  const std::string image = longest_line_image();
  const ProgramRun small = translate(image);
  ASSERT_EQ(0, small.status);
  const std::string listing = directory_.read("P.axl");
  const ProgramRun huge = translate(image, kGibibyte);
  ASSERT_EQ(0, huge.status);
  EXPECT_EQ(listing, directory_.read("P.axl")) << "only the first 32,750 bytes are read";
  std::cout << "peak RSS: " << small.peak_rss_kb << " KiB for 32,750 bytes, " << huge.peak_rss_kb
            << " KiB for 1 GiB; " << small.seconds << " s and " << huge.seconds << " s\n";
  // A few hundred KiB of slack for page-level noise; reading the file would take 1 GiB.
  EXPECT_LE(huge.peak_rss_kb, small.peak_rss_kb + 512);
  EXPECT_LT(huge.peak_rss_kb, 256 * 1024) << "a fixed bound, sanitizer builds included";
}

}  // namespace
}  // namespace verdanix
