// Each container of sectors opened from bytes in memory: what it is told to be by its size
// or its header, the orders it may be in, and that its sectors come from the right bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/cli/describe.h"
#include "disk/image/container.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

using disk::OpenedImage;
using disk::SectorOrder;

constexpr std::uint64_t k32Mb = 32ULL << 20;
const std::vector<SectorOrder> kDosFirst = {SectorOrder::dos, SectorOrder::prodos};
const std::vector<SectorOrder> kProdosFirst = {SectorOrder::prodos, SectorOrder::dos};
const std::vector<SectorOrder> kProdosOnly = {SectorOrder::prodos};
const std::vector<SectorOrder> kDosOnly = {SectorOrder::dos};
const std::vector<SectorOrder> kPhysical = {SectorOrder::physical};

// The image opened, or the reason it was not; a raw image's store reads the bytes kept here.
struct Opened {
  std::unique_ptr<Bytes> bytes;
  std::unique_ptr<disk::MemoryByteSource> source;
  bool ok = false;
  OpenedImage image;
  disk::ImageProblem problem;
  std::string why;  ///< as the command line says it
};

Opened open(const Bytes& bytes, const std::string& name = "image") {
  Opened opened;
  opened.bytes = std::make_unique<Bytes>(bytes);
  opened.source = std::make_unique<disk::MemoryByteSource>(*opened.bytes);
  opened.ok = disk::open_image(*opened.source, name, opened.image, opened.problem);
  opened.why = disk::describe(opened.problem);
  return opened;
}

// Every sector of a 16- or 13-sector disk, read by DOS track and sector in `order`, is the
// one the DOS-order image holds.
void expect_sectors(OpenedImage& image, SectorOrder order, const Bytes& dos_order) {
  disk::Disk disk(*image.store, order);
  const int per_track = dos_order.size() == kOldFloppyBytes ? 13 : 16;
  ASSERT_EQ(disk.sectors_per_track(), per_track);
  for (int track = 0; track < 35; ++track) {
    for (int sector = 0; sector < per_track; ++sector) {
      disk::Sector bytes{};
      ASSERT_EQ(disk.read_sector(track, sector, bytes), disk::ReadResult::ok)
          << track << ", " << sector;
      const std::size_t at = static_cast<std::size_t>(track * per_track + sector) * 256;
      ASSERT_EQ(Bytes(bytes.begin(), bytes.end()), dos_order.substr(at, 256))
          << track << ", " << sector;
    }
  }
}

struct SizeCase {
  const char* label;
  std::uint64_t size;
  const char* name;
  const char* container;  ///< null: refused
  std::vector<SectorOrder> orders;
};

// Raw images are told by their size alone; a nibble image's size is also a whole number of
// blocks, and it is the nibble image.
const SizeCase kSizes[] = {
    {"140 KB", 143360, "disk.dsk", "140 KB image", kDosFirst},
    {"140 KB named .po", 143360, "disk.po", "140 KB image", kProdosFirst},
    {"140 KB named .PO", 143360, "DISK.PO", "140 KB image", kProdosFirst},
    {"140 KB named .pO", 143360, "/a/b.pO", "140 KB image", kProdosFirst},
    {"140 KB named po", 143360, "po", "140 KB image", kDosFirst},
    {"140 KB named .pox", 143360, "disk.pox", "140 KB image", kDosFirst},
    {"140 KB named xpo", 143360, "diskxpo", "140 KB image", kDosFirst},
    {"140 KB named .do", 143360, "disk.do", "140 KB image", kDosFirst},
    {"13-sector", 116480, "disk.po", "13-sector image", kDosOnly},
    {"one block", 512, "disk.dsk", "block image", kProdosOnly},
    {"140 KB and a block", 143360 + 512, "disk.dsk", "block image", kProdosOnly},
    {"800 KB", 819200, "disk.po", "block image", kProdosOnly},
    {"32 MB", k32Mb, "disk.hdv", "block image", kProdosOnly},
    {"32 MB and a block", k32Mb + 512, "disk.hdv", nullptr, {}},
    {"nibbles of 6,656", 35 * 6656, "disk.nib", "nibble image", kPhysical},
    {"nibbles of 6,384", 35 * 6384, "disk.nib", "nibble image", kPhysical},
    {"nibbles of 6,384 and one", 35 * 6384 + 1, "disk.nib", nullptr, {}},
    {"140 KB but one", 143359, "disk.dsk", nullptr, {}},
    {"half a block", 256, "disk.po", nullptr, {}},
};

TEST(RawImage, IsToldByItsSize) {
  for (const SizeCase& size : kSizes) {
    SCOPED_TRACE(size.label);
    Opened opened = open(Bytes(size.size, '\0'), size.name);
    ASSERT_EQ(opened.ok, size.container != nullptr) << opened.why;
    if (!opened.ok) {
      EXPECT_EQ(opened.why, std::to_string(size.size) +
                                " bytes: not a disk image this program reads (140 KB, 13-sector "
                                "113.75 KB, whole 512-byte blocks up to 32 MB, 2IMG, nibble, WOZ "
                                "or gzip)");
      continue;
    }
    EXPECT_EQ(disk::describe(opened.image), size.container);
    EXPECT_EQ(opened.image.orders, size.orders);
    if (size.orders != kPhysical) {
      EXPECT_EQ(opened.image.store->sector_count(), size.size / 256);
    }
  }
}

TEST(RawImage, AnEmptyFileIsNoImage) {
  const Opened opened = open("");
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.why, "empty file (0 bytes), not a disk image");
}

TEST(RawImage, SectorsAreReadWhereEachOrderKeepsThem) {
  const Bytes dos = dos_volume();
  Opened dos_order = open(dos);
  ASSERT_TRUE(dos_order.ok);
  expect_sectors(dos_order.image, SectorOrder::dos, dos);
  Opened prodos_order = open(dos_to_prodos_order(dos), "dos.po");
  ASSERT_TRUE(prodos_order.ok);
  expect_sectors(prodos_order.image, SectorOrder::prodos, dos);
  const Bytes old = dos32_volume();
  Opened thirteen = open(old);
  ASSERT_TRUE(thirteen.ok);
  expect_sectors(thirteen.image, SectorOrder::dos, old);
}

// Tracks of 6,384 bytes hold a track's 16 fields as well as tracks of 6,656 do.
TEST(NibbleImage, ReadsEachTrackFromItsOwnBytes) {
  const Bytes dos = dos_volume();
  const Bytes nibbles = nibble_image(dos);
  Opened whole = open(nibbles);
  ASSERT_TRUE(whole.ok);
  expect_sectors(whole.image, SectorOrder::physical, dos);
  Bytes short_tracks;
  for (int track = 0; track < 35; ++track) {
    short_tracks += nibbles.substr(static_cast<std::size_t>(track) * 6656, 6384);
  }
  Opened cut = open(short_tracks);
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(disk::describe(cut.image), "nibble image");
  expect_sectors(cut.image, SectorOrder::physical, dos);
  Opened thirteen = open(nibble_image(dos32_volume()));
  ASSERT_TRUE(thirteen.ok);
  expect_sectors(thirteen.image, SectorOrder::physical, dos32_volume());
}

void put_word(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The 2IMG header's fields: format at 12, blocks at 20, data offset at 24, data length at 28.
Bytes with_field(Bytes file, std::size_t at, std::uint32_t value) {
  put_word(file, at, value);
  return file;
}

// The data moved further into the file, after bytes of something else.
Bytes with_data_at(const Bytes& data, int format, std::uint32_t offset) {
  Bytes file = two_img(data, format);
  file.insert(64, offset - 64, '\xEE');
  return with_field(file, 24, offset);
}

struct TwoImgCase {
  const char* label;
  Bytes file;
  const char* refusal;  ///< null: opened
  std::vector<SectorOrder> orders;
  Bytes holds;  ///< the DOS-order image its sectors read as, when it is a floppy
};

std::vector<TwoImgCase> two_img_cases() {
  const Bytes dos = dos_volume();
  const Bytes old = dos32_volume();
  const Bytes file = two_img(dos, 0);
  const std::uint32_t size = static_cast<std::uint32_t>(file.size());
  return {
      {"DOS order", file, nullptr, kDosFirst, dos},
      {"ProDOS order", two_img(dos_to_prodos_order(dos), 1), nullptr, kProdosFirst, dos},
      {"ProDOS order, length in blocks only",
       with_field(two_img(dos_to_prodos_order(dos), 1), 28, 0), nullptr, kProdosFirst, dos},
      {"nibbles", two_img(nibble_image(dos), 2), nullptr, kPhysical, dos},
      {"13 sectors", two_img(old, 0), nullptr, kDosOnly, old},
      {"800 KB", two_img(prodos_volume(1600), 1), nullptr, kProdosOnly, {}},
      {"data after other bytes", with_data_at(dos, 0, 0x140), nullptr, kDosFirst, dos},
      {"bytes after the data", file + "CREATOR'S NOTES", nullptr, kDosFirst, dos},
      {"header cut short", file.substr(0, 63), "2IMG header cut short", {}, {}},
      {"data one byte past the end",
       with_field(file, 28, 143360 + 1),
       "2IMG data reaches past the end of the file",
       {},
       {}},
      {"data from one byte past the end",
       with_field(with_field(file, 28, 0), 24, size + 1),
       "2IMG data reaches past the end of the file",
       {},
       {}},
      {"data from the end, of no length",
       with_field(with_field(file, 28, 0), 24, size),
       "2IMG data of format 0 and 0 bytes is not a disk this program reads",
       {},
       {}},
      {"data of a DOS-order length of 0",
       with_field(file, 28, 0),
       "2IMG data of format 0 and 0 bytes is not a disk this program reads",
       {},
       {}},
      {"an unknown format",
       with_field(file, 12, 3),
       "2IMG data of format 3 and 143360 bytes is not a disk this program reads",
       {},
       {}},
      // Each field is four bytes: one set only in its high byte still counts.
      {"a format of 2^24",
       with_field(file, 12, 0x01000000),
       "2IMG data of format 16777216 and 143360 bytes is not a disk this program reads",
       {},
       {}},
      {"data from 16 MB on",
       with_field(file, 24, 0x01000040),
       "2IMG data reaches past the end of the file",
       {},
       {}},
      {"data 16 MB longer",
       with_field(file, 28, 0x01000000 + 143360),
       "2IMG data reaches past the end of the file",
       {},
       {}},
      {"2^24 blocks more",
       with_field(with_field(two_img(dos, 1), 28, 0), 20, 0x01000000 + 280),
       "2IMG data reaches past the end of the file",
       {},
       {}},
      {"nibbles of a size no nibble image has",
       with_field(two_img(nibble_image(dos), 2), 28, 6656),
       "2IMG data of format 2 and 6656 bytes is not a disk this program reads",
       {},
       {}},
  };
}

TEST(TwoImg, TheHeaderSaysWhatTheDataIsAndWhereItLies) {
  for (TwoImgCase& two : two_img_cases()) {
    SCOPED_TRACE(two.label);
    Opened opened = open(two.file);
    ASSERT_EQ(opened.ok, two.refusal == nullptr) << opened.why;
    if (!opened.ok) {
      EXPECT_EQ(opened.why, two.refusal);
      continue;
    }
    EXPECT_EQ(disk::describe(opened.image), "2IMG");
    EXPECT_EQ(opened.image.orders, two.orders);
    if (!two.holds.empty()) {
      expect_sectors(opened.image, two.orders[0], two.holds);
    }
  }
}

}  // namespace
}  // namespace verdanix::doubles
