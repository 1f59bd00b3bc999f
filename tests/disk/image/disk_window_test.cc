// Where the disk lies in an image file that put may write, and why it may not: told by what
// the file was opened as, never by the words that name it.
#include <gtest/gtest.h>

#include <string>

#include "disk/image/container.h"
#include "disk/image/disk_window.h"
#include "disk/image/two_img.h"

namespace verdanix::disk {
namespace {

constexpr std::uint64_t kFloppy = 143360;
constexpr std::uint64_t kTwoImgData = 64;

std::string locked(std::string two_img) {
  two_img[19] = static_cast<char>(0x80);  // bit 31 of the flags
  return two_img;
}

std::string nibbles_two_img() {
  return two_img_file(std::string(35 * 6656, '\xFF'), TwoImgHeader::kNibbles, 0);
}

struct WindowCase {
  const char* label;
  std::string bytes;
  bool gzipped;
  WindowProblem problem;
  DiskWindow window;
};

TEST(DiskWindow, RawAnd2ImgDisksAreFoundAndEverythingElseRefused) {
  const std::string floppy(kFloppy, '\0');
  const std::string two_img = two_img_file(floppy, TwoImgHeader::kDosOrder, 254);
  const WindowCase cases[] = {
      {"a 140 KB image, all of it", floppy, false, WindowProblem::none, {0, kFloppy}},
      {"a block image, all of it",
       std::string(1600 * 512, '\0'),
       false,
       WindowProblem::none,
       {0, 1600 * 512}},
      {"a 2IMG file, its disk data", two_img, false, WindowProblem::none, {kTwoImgData, kFloppy}},
      {"a 13-sector image",
       std::string(116480, '\0'),
       false,
       WindowProblem::not_raw_or_two_img,
       {}},
      {"a nibble image",
       std::string(35 * 6656, '\xFF'),
       false,
       WindowProblem::not_raw_or_two_img,
       {}},
      {"the unpacked bytes of a gzip file", floppy, true, WindowProblem::not_raw_or_two_img, {}},
      {"a locked 2IMG file", locked(two_img), false, WindowProblem::locked, {}},
      {"a 2IMG of nibbles", nibbles_two_img(), false, WindowProblem::two_img_nibbles, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryByteSource source(c.bytes);
    OpenedImage opened;
    ImageProblem problem;
    ASSERT_TRUE(open_image(source, "image", opened, problem)) << problem.fact;
    std::string why;
    opened.gzipped = c.gzipped;
    DiskWindow window;
    EXPECT_EQ(writable_window(source, opened, window, why), c.problem);
    if (c.problem == WindowProblem::none) {
      EXPECT_EQ(window.offset, c.window.offset);
      EXPECT_EQ(window.length, c.window.length);
    }
  }
}

}  // namespace
}  // namespace verdanix::disk
