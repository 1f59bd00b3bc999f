// WOZ 1 and WOZ 2 files opened from bytes in memory: the chunks found by walking them, the
// track map and track data read, and what a damaged or cut file still gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/cli/describe.h"
#include "disk/image/container.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

using disk::ReadResult;

// The writer's layout: the 12-byte header, then INFO (60 bytes), TMAP (160), TRKS.
constexpr std::size_t kInfoChunk = 12;
constexpr std::size_t kInfo = kInfoChunk + 8;
constexpr std::size_t kTrackMap = kInfo + 60 + 8;
constexpr std::size_t kTracksChunk = kTrackMap + 160;
constexpr std::size_t kTracks = kTracksChunk + 8;

struct Opened {
  bool ok = false;
  disk::OpenedImage image;
  disk::ImageProblem problem;
  std::string why;  ///< as the command line says it
};

Opened open(const Bytes& bytes) {
  Opened opened;
  disk::MemoryByteSource source(bytes);
  opened.ok = disk::open_image(source, "disk.woz", opened.image, opened.problem);
  opened.why = disk::describe(opened.problem);
  return opened;
}

const Bytes& dos() {
  static const Bytes image = dos_volume();
  return image;
}

// What reading each DOS sector of a track gives: ok only when it is the image's sector.
std::vector<ReadResult> track_results(disk::OpenedImage& image, int track,
                                      const Bytes& dos_order = dos()) {
  disk::Disk disk(*image.store, disk::SectorOrder::physical);
  std::vector<ReadResult> results;
  for (int sector = 0; sector < disk.sectors_per_track(); ++sector) {
    disk::Sector bytes{};
    ReadResult result = disk.read_sector(track, sector, bytes);
    const std::size_t at =
        static_cast<std::size_t>(track * disk.sectors_per_track() + sector) * 256;
    if (result == ReadResult::ok &&
        Bytes(bytes.begin(), bytes.end()) != dos_order.substr(at, 256)) {
      result = ReadResult::read_error;  // read, but not what the image holds
    }
    results.push_back(result);
  }
  return results;
}

std::vector<ReadResult> all(ReadResult result, std::size_t count = 16) {
  return std::vector<ReadResult>(count, result);
}

Bytes chunk(const std::string& name, std::uint32_t length, const Bytes& data) {
  Bytes out = name;
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  }
  return out + data;
}

TEST(Woz, BothVersionsGiveEverySectorOfBothKindsOfDisk) {
  for (int version : {1, 2}) {
    for (const Bytes& image : {dos(), dos32_volume()}) {
      SCOPED_TRACE("WOZ " + std::to_string(version) + ", " + std::to_string(image.size()));
      Opened opened = open(woz_image(image, version));
      ASSERT_TRUE(opened.ok) << opened.why;
      EXPECT_EQ(disk::describe(opened.image), "WOZ " + std::to_string(version));
      EXPECT_EQ(opened.image.orders, std::vector<disk::SectorOrder>{disk::SectorOrder::physical});
      const std::size_t per_track = image.size() == kOldFloppyBytes ? 13 : 16;
      for (int track = 0; track < 35; ++track) {
        ASSERT_EQ(track_results(opened.image, track, image), all(ReadResult::ok, per_track))
            << track;
      }
    }
  }
}

// Chunks are found by their lengths, whatever else the file holds between them; a chunk
// whose length reaches past the end is the last one read. (WOZ 1: its track data lies
// inside its chunk, where WOZ 2's is named by block from the start of the file.)
TEST(Woz, TheChunkWalkStepsOverUnknownChunksAndStopsAtTheEnd) {
  const Bytes woz = woz_image(dos(), 1);
  const Bytes header = woz.substr(0, kInfoChunk);
  const Bytes chunks = woz.substr(kInfoChunk);
  Opened unknown_first = open(header + chunk("META", 5, "a=b\nc") + chunks);
  ASSERT_TRUE(unknown_first.ok) << unknown_first.why;
  EXPECT_EQ(track_results(unknown_first.image, 17), all(ReadResult::ok));
  Opened ending_chunk = open(header + chunk("META", 0xFFFFFFF0, "a=b\nc") + chunks);
  EXPECT_FALSE(ending_chunk.ok);
  EXPECT_EQ(ending_chunk.why, "WOZ file without its INFO or TMAP chunk");
  // INFO is read as far as the disk's kind, its second byte.
  const Bytes short_info =
      header + chunk("INFO", 2, woz.substr(kInfo, 2)) + woz.substr(kTrackMap - 8);
  Opened two_bytes_of_info = open(short_info);
  ASSERT_TRUE(two_bytes_of_info.ok) << two_bytes_of_info.why;
  EXPECT_EQ(track_results(two_bytes_of_info.image, 17), all(ReadResult::ok));
  const Opened one_byte_of_info =
      open(header + chunk("INFO", 1, woz.substr(kInfo, 1)) + woz.substr(kTrackMap - 8));
  EXPECT_EQ(one_byte_of_info.why, "WOZ file without its INFO or TMAP chunk");
  Opened empty_chunk_last = open(woz + chunk("META", 0, ""));
  ASSERT_TRUE(empty_chunk_last.ok) << empty_chunk_last.why;
  EXPECT_EQ(track_results(empty_chunk_last.image, 34), all(ReadResult::ok));
}

TEST(Woz, RefusesAFileWithoutItsChunksOrOfA35InchDisk) {
  const Bytes woz = woz_image(dos(), 2);
  Bytes no_info = woz;
  no_info.replace(kInfoChunk, 4, "INFX");
  Bytes short_map = woz;
  short_map[kTrackMap - 4] = static_cast<char>(159);
  Bytes three_and_a_half = woz;
  three_and_a_half[kInfo + 1] = 2;
  const std::pair<Bytes, const char*> cases[] = {
      {no_info, "WOZ file without its INFO or TMAP chunk"},
      {short_map, "WOZ file without its INFO or TMAP chunk"},
      {woz.substr(0, kInfoChunk), "WOZ file without its INFO or TMAP chunk"},
      {woz.substr(0, 8), "WOZ file without its INFO or TMAP chunk"},
      {woz.substr(0, kInfo + 1), "WOZ file without its INFO or TMAP chunk"},
      {three_and_a_half, "WOZ image of a 3.5-inch disk, which this program does not read"},
  };
  for (const auto& [bytes, why] : cases) {
    const Opened opened = open(bytes);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.why, why) << bytes.size();
  }
}

// Only "WOZ1" or "WOZ2" and the four bytes after it make a WOZ file.
TEST(Woz, IsToldByItsSignature) {
  Bytes woz = woz_image(dos(), 1);
  for (const auto& [at, byte] : {std::pair{3, '3'}, {0, 'X'}, {2, 'X'}, {4, '\xFE'}, {7, '\x0B'}}) {
    Bytes changed = woz;
    changed[static_cast<std::size_t>(at)] = byte;
    const Opened opened = open(changed);
    EXPECT_FALSE(opened.ok) << at;
    EXPECT_EQ(opened.why.rfind(std::to_string(changed.size()) + " bytes: not a disk image", 0), 0U)
        << opened.why;
  }
}

// A track the map names no data for, or names another track's, gives no sectors; the
// other tracks are read as they are.
TEST(Woz, TheTrackMapSaysWhichBitsEachTrackIs) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    Bytes woz = woz_image(dos(), version);
    woz[kTrackMap + 3 * 4] = '\xFF';
    woz[kTrackMap + 5 * 4] = 6;
    Opened opened = open(woz);
    ASSERT_TRUE(opened.ok) << opened.why;
    EXPECT_EQ(track_results(opened.image, 3), all(ReadResult::missing_sector));
    EXPECT_EQ(track_results(opened.image, 5), all(ReadResult::missing_sector));
    EXPECT_EQ(track_results(opened.image, 4), all(ReadResult::ok));
    EXPECT_EQ(track_results(opened.image, 6), all(ReadResult::ok));
  }
}

// A file cut short keeps the tracks that are there: those before the cut whole, none after.
TEST(Woz, ACutFileKeepsTheTracksBeforeTheCut) {
  const Bytes woz1 = woz_image(dos(), 1);
  const Bytes woz2 = woz_image(dos(), 2);
  const std::size_t woz2_track_20 =
      (static_cast<std::uint8_t>(woz2[kTracks + 20 * 8]) |
       static_cast<std::size_t>(static_cast<std::uint8_t>(woz2[kTracks + 20 * 8 + 1])) << 8) *
      512;
  struct Cut {
    const char* label;
    Bytes bytes;
    bool track_20_whole;
  };
  const Cut cuts[] = {
      {"WOZ 1 in track 20", woz1.substr(0, kTracks + 20 * 6656 + 3000), false},
      {"WOZ 1 after track 20's bits", woz1.substr(0, kTracks + 20 * 6656 + 6646), true},
      {"WOZ 2 in track 20", woz2.substr(0, woz2_track_20 + 3000), false},
  };
  for (const auto& [label, bytes, track_20_whole] : cuts) {
    SCOPED_TRACE(label);
    Opened opened = open(bytes);
    ASSERT_TRUE(opened.ok) << opened.why;
    EXPECT_EQ(track_results(opened.image, 19), all(ReadResult::ok));
    const std::vector<ReadResult> track_20 = track_results(opened.image, 20);
    EXPECT_EQ(track_20[0], ReadResult::ok);  // physical sector 0, the first written
    EXPECT_EQ(track_20 == all(ReadResult::ok), track_20_whole);
    EXPECT_EQ(track_results(opened.image, 21), all(ReadResult::missing_sector));
    EXPECT_EQ(track_results(opened.image, 34), all(ReadResult::missing_sector));
  }
}

// WOZ 1 keeps each track's bit count after its bits: a shorter count leaves the end of the
// track unread.
TEST(Woz, AWoz1TrackIsAsLongAsItsBitCount) {
  Bytes woz = woz_image(dos(), 1);
  const std::size_t count_at = kTracks + 7 * 6656 + 6648;
  woz[count_at] = 0;
  woz[count_at + 1] = 0x10;  // 4,096 bits: the first few sectors
  Opened opened = open(woz);
  ASSERT_TRUE(opened.ok) << opened.why;
  const std::vector<ReadResult> results = track_results(opened.image, 7);
  EXPECT_EQ(results[0], ReadResult::ok);               // physical sector 0, the first written
  EXPECT_EQ(results[15], ReadResult::missing_sector);  // physical 15, the last
  EXPECT_EQ(track_results(opened.image, 8), all(ReadResult::ok));
}

// WOZ 2 keeps where each track's bits start, in blocks, and their count in its entry.
TEST(Woz, AWoz2TrackIsReadFromTheBlocksItsEntryNames) {
  Bytes woz = woz_image(dos(), 2);
  // Track 9's entry names track 10's bits: its sectors then say track 10.
  woz.replace(kTracks + 9 * 8, 8, woz.substr(kTracks + 10 * 8, 8));
  // Track 11's bits start past the end of the file.
  woz[kTracks + 11 * 8 + 1] = '\x7F';
  Opened opened = open(woz);
  ASSERT_TRUE(opened.ok) << opened.why;
  EXPECT_EQ(track_results(opened.image, 9), all(ReadResult::missing_sector));
  EXPECT_EQ(track_results(opened.image, 10), all(ReadResult::ok));
  EXPECT_EQ(track_results(opened.image, 11), all(ReadResult::missing_sector));
  EXPECT_EQ(track_results(opened.image, 12), all(ReadResult::ok));
}

// WOZ 2's track data is named by block from the start of the file, so its chunk may hold
// no more than the track table; the table's last entry is read too.
TEST(Woz, AWoz2TrackTableMayEndTheChunk) {
  Bytes woz = woz_image(dos(), 2);
  woz[kTracksChunk + 4] = 0;  // TRKS: 1,280 bytes, the 160 entries
  woz[kTracksChunk + 5] = 0x05;
  woz[kTracksChunk + 6] = 0;
  woz[kTracksChunk + 7] = 0;
  woz.replace(kTracks + 159 * 8, 8, woz.substr(kTracks + 5 * 8, 8));
  woz[kTrackMap + 5 * 4] = static_cast<char>(159);
  Opened opened = open(woz);
  ASSERT_TRUE(opened.ok) << opened.why;
  EXPECT_EQ(track_results(opened.image, 5), all(ReadResult::ok));
  EXPECT_EQ(track_results(opened.image, 34), all(ReadResult::ok));
}

// The file is read whole, so it may be no larger than the largest disk.
TEST(Woz, NoLargerThanTheLargestDisk) {
  Bytes woz = woz_image(dos(), 2);
  woz.resize(disk::kLargestImage, '\0');
  Opened largest = open(woz);
  ASSERT_TRUE(largest.ok) << largest.why;
  EXPECT_EQ(track_results(largest.image, 0), all(ReadResult::ok));
  woz.push_back('\0');
  const Opened larger = open(woz);
  EXPECT_FALSE(larger.ok);
  EXPECT_EQ(larger.why, "WOZ file larger than any 5.25-inch disk");
}

}  // namespace
}  // namespace verdanix::doubles
