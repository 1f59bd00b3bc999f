// gzip files opened from bytes in memory: the image inside is told apart as any other, and
// neither the file nor what it inflates to may pass the largest disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/cli/describe.h"
#include "disk/image/container.h"
#include "disk/image/gzip.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

struct Opened {
  bool ok = false;
  disk::OpenedImage image;
  disk::ImageProblem problem;
  std::string why;  ///< as the command line says it
};

Opened open(const Bytes& bytes, const std::string& name = "disk.gz") {
  Opened opened;
  disk::MemoryByteSource source(bytes);
  opened.ok = disk::open_image(source, name, opened.image, opened.problem);
  opened.why = disk::describe(opened.problem);
  return opened;
}

// The gzip file with a comment in its header that makes it `size` bytes long.
Bytes padded_to(const Bytes& gzip, std::size_t size) {
  Bytes padded = gzip;
  padded[3] = 0x10;  // FCOMMENT: a zero-terminated comment follows the 10-byte header
  padded.insert(10, Bytes(size - gzip.size() - 1, 'c') + '\0');
  return padded;
}

// Compressed for real (by zlib or by the program's own compressor, as the build has it),
// so that a small file holds more than any disk.
Bytes gzip_deflated(const Bytes& data) {
  Bytes file;
  EXPECT_TRUE(disk::gzip_of(data, file));
  return file;
}

TEST(Gzip, HoldsAnyOtherImage) {
  const Bytes dos = dos_volume();
  struct Case {
    Bytes file;
    const char* name;
    const char* container;
    std::vector<disk::SectorOrder> orders;
  };
  const Case cases[] = {
      {gzip_stored(dos),
       "dos.dsk.gz",
       "gzip, 140 KB image",
       {disk::SectorOrder::dos, disk::SectorOrder::prodos}},
      {gzip_stored(dos),
       "dos.po",
       "gzip, 140 KB image",
       {disk::SectorOrder::prodos, disk::SectorOrder::dos}},
      {gzip_stored(woz_image(dos, 2)), "dos.woz.gz", "gzip, WOZ 2", {disk::SectorOrder::physical}},
      {gzip_stored(two_img(dos, 0)),
       "dos.2mg.gz",
       "gzip, 2IMG",
       {disk::SectorOrder::dos, disk::SectorOrder::prodos}},
  };
  for (const Case& gzip : cases) {
    SCOPED_TRACE(gzip.container);
    Opened opened = open(gzip.file, gzip.name);
    ASSERT_TRUE(opened.ok) << opened.why;
    EXPECT_EQ(disk::describe(opened.image), gzip.container);
    EXPECT_EQ(opened.image.orders, gzip.orders);
    disk::Disk disk(*opened.image.store, gzip.orders[0]);
    disk::Sector vtoc{};
    ASSERT_EQ(disk.read_sector(17, 0, vtoc), disk::ReadResult::ok);
    EXPECT_EQ(Bytes(vtoc.begin(), vtoc.end()), dos.substr(17 * 16 * 256, 256));
  }
}

TEST(Gzip, SaysWhatItHoldsWhenThatIsNoImage) {
  const std::pair<Bytes, std::string> cases[] = {
      {gzip_stored(Bytes(1000, 'x')),
       "gzip holding 1000 bytes: not a disk image this program reads"},
      {gzip_stored(""), "gzip holding empty file (0 bytes), not a disk image"},
      {gzip_stored("2IMG"), "gzip holding 2IMG header cut short"},
      {Bytes("\x1F\x8B\x08", 3), "gzip: damaged or cut short"},
      {gzip_stored(dos_volume()).substr(0, 5000), "gzip: damaged or cut short"},
  };
  for (const auto& [file, why] : cases) {
    const Opened opened = open(file);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.why.substr(0, why.size()), why);
  }
  // Two bytes of the signature are not yet a gzip file.
  EXPECT_EQ(open(Bytes("\x1F\x8B", 2)).why.substr(0, 32), "2 bytes: not a disk image this p");
}

// Three bytes tell a gzip file of deflate data, whatever follows them.
TEST(Gzip, IsToldByItsFirstThreeBytes) {
  const Bytes file = gzip_stored(dos_volume());
  EXPECT_TRUE(disk::is_gzip(file));
  EXPECT_TRUE(disk::is_gzip(file.substr(0, 3)));
  EXPECT_FALSE(disk::is_gzip(file.substr(0, 2)));
  EXPECT_FALSE(disk::is_gzip(Bytes("\x1F\x8B\x09", 3) + file.substr(3)));
  EXPECT_FALSE(disk::is_gzip(Bytes("\x1F\x8C\x08", 3) + file.substr(3)));
  EXPECT_FALSE(disk::is_gzip(Bytes("\x1E\x8B\x08", 3) + file.substr(3)));
}

// The compressed file is read whole: it may be as large as the largest disk, no larger.
TEST(Gzip, TheFileIsNoLargerThanTheLargestDisk) {
  const Bytes gzip = gzip_stored(dos_volume());
  const Opened largest = open(padded_to(gzip, disk::kLargestImage));
  EXPECT_TRUE(largest.ok) << largest.why;
  const Opened larger = open(padded_to(gzip, disk::kLargestImage + 1));
  EXPECT_FALSE(larger.ok);
  EXPECT_EQ(larger.why, "gzip file larger than any disk");
}

// What the file inflates to may be as large as the largest disk, no larger; the inflating
// stops there, however much more the file would give.
TEST(Gzip, WhatItHoldsIsNoLargerThanTheLargestDisk) {
  const Opened largest = open(gzip_deflated(Bytes(disk::kLargestImage, '\0')));
  ASSERT_TRUE(largest.ok) << largest.why;
  EXPECT_EQ(disk::describe(largest.image), "gzip, block image");
  EXPECT_EQ(largest.image.store->sector_count(), disk::kLargestImage / 256);
  const Opened larger = open(gzip_deflated(Bytes(disk::kLargestImage + 512, '\0')));
  EXPECT_FALSE(larger.ok);
  EXPECT_EQ(larger.why, "gzip: holds more than 33554432 bytes, more than any disk");
}

TEST(Gzip, InflatesUpToTheLimitAndNoFurther) {
  const Bytes data(70000, 'x');  // more than one piece of the inflating
  const Bytes file = gzip_deflated(data);
  std::string out;
  std::string why;
  EXPECT_TRUE(disk::gunzip(file, data.size(), out, why)) << why;
  EXPECT_EQ(out, data);
  EXPECT_FALSE(disk::gunzip(file, data.size() - 1, out, why));
  EXPECT_EQ(why, "gzip: holds more than 69999 bytes, more than any disk");
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace verdanix::doubles
