// DOS 3.3 and 3.2 volumes read from disks in memory: which VTOC is one, the catalog and its
// entries, and the chains of track/sector lists behind each file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fs_support.h"

namespace verdanix::doubles {
namespace {

constexpr char kNoFileSystem[] = " with no DOS 3.3, DOS 3.2 or ProDOS file system on it";

struct VtocCase {
  const char* label;
  std::size_t offset;
  std::uint8_t value;
  bool recognised;
};

// A VTOC is one when it describes a 35-track disk of this disk's sectors a track, of
// 256-byte sectors and 122 pairs a list, with a catalog on the disk; or, whatever those
// fields say, when a catalog that holds a file is where it points (as DOS reads it). So the
// fields' cases are told apart on a disk whose catalog holds no file.
const VtocCase kVtoc16[] = {
    {"as written", 0x00, 0x04, true},
    {"121 pairs a list", 0x27, 121, false},
    {"40 tracks", 0x34, 40, false},
    {"13 sectors a track", 0x35, 13, false},
    {"sectors of 257 bytes", 0x36, 0x01, false},
    {"sectors of 512 bytes", 0x37, 0x02, false},
    {"the catalog on track 0", 0x01, 0, false},
    {"the catalog on track 35", 0x01, 35, false},
    {"the catalog on track 34", 0x01, 34, true},
    {"the catalog in sector 16", 0x02, 16, false},
};

const VtocCase kVtoc13[] = {
    {"as written", 0x00, 0x02, true},
    {"16 sectors a track", 0x35, 16, false},
    {"the catalog in sector 13", 0x02, 13, false},
};

void expect_vtoc_cases(int sectors_per_track, const VtocCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const VtocCase& vtoc = cases[i];
    SCOPED_TRACE(vtoc.label);
    Dos33Writer writer(sectors_per_track);  // no file: the fields alone decide
    writer.sector(17, 0)[vtoc.offset] = vtoc.value;
    OpenedDisk disk(writer.image());
    ASSERT_EQ(disk.opened(), vtoc.recognised) << disk.why();
    if (!vtoc.recognised) {
      EXPECT_EQ(disk.why(), (sectors_per_track == 16 ? "140 KB image" : "13-sector image") +
                                std::string(kNoFileSystem));
      continue;
    }
    EXPECT_EQ(disk::describe(disk.volume().read_catalog().kind),
              sectors_per_track == 16 ? "DOS 3.3" : "DOS 3.2");
  }
}

TEST(Vtoc, DescribesTheDiskItIsOn) {
  expect_vtoc_cases(16, kVtoc16, std::size(kVtoc16));
  expect_vtoc_cases(13, kVtoc13, std::size(kVtoc13));
}

// Odd fields (a copy-protected disk's) do not matter where the catalog holds a file.
TEST(Vtoc, OddFieldsPassWhereTheCatalogHoldsAFile) {
  for (const VtocCase& vtoc : kVtoc16) {
    SCOPED_TRACE(vtoc.label);
    Dos33Writer writer;
    writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(2))});
    writer.sector(17, 0)[vtoc.offset] = vtoc.value;
    const bool catalog_moved = vtoc.offset == 0x01 || vtoc.offset == 0x02;
    OpenedDisk disk(writer.image());
    EXPECT_EQ(disk.opened(), !catalog_moved || vtoc.recognised) << disk.why();
  }
}

struct Expected {
  std::string name;
  std::string type;
  int type_code;
  bool locked;
  std::optional<std::uint64_t> length;
  std::uint32_t used;
  bool applesoft;
};

// One file of each kind: the three that record their length, and those whose length is
// their data sectors times 256.
TEST(Dos33Catalog, ShowsEachFileAsItsEntryAndFirstSectorTellIt) {
  Dos33Writer writer;
  writer.add({"HELLO", 0x02, true, with_length_prefix(program_of_lines(3))});
  writer.add({"INTEGER", 0x01, false, Bytes("\x05\x00", 2) + "ABCDE"});
  writer.add({"MACHINE", 0x04, false, Bytes("\x00\x08\x03\x01", 4) + Bytes(259, '\x60')});
  writer.add({"LETTER", 0x00, false, Bytes(300, 'T')});
  writer.add({"S FILE", 0x08, false, "S"});
  writer.add({"RECORDS", 0x10, true, "R"});
  writer.add({"ODD", 0x20, false, "?"});
  writer.add({"  BLANKS  ", 0x00, false, "B"});
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(disk::describe(catalog.kind), "DOS 3.3");
  EXPECT_EQ(catalog.volume, "254");
  EXPECT_EQ(catalog.unit, "sectors");
  EXPECT_EQ(catalog.total, 560U);
  // 33 tracks of 16 free sectors (not 0, not 17) less the 18 the files use.
  EXPECT_EQ(catalog.free, std::optional<std::uint32_t>(528 - 18));
  EXPECT_TRUE(catalog.problems.empty());
  const Expected expected[] = {
      {"HELLO", "A", 0x02, true, 41, 2, true},      {"INTEGER", "I", 0x01, false, 5, 2, false},
      {"MACHINE", "B", 0x04, false, 259, 3, false}, {"LETTER", "T", 0x00, false, 512, 3, false},
      {"S FILE", "S", 0x08, false, 256, 2, false},  {"RECORDS", "R", 0x10, true, 256, 2, false},
      {"ODD", "$20", 0x20, false, 256, 2, false},   {"  BLANKS", "T", 0x00, false, 256, 2, false},
  };
  ASSERT_EQ(catalog.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const disk::CatalogEntry& entry = catalog.entries[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.type, expected[i].type);
    EXPECT_EQ(entry.type_code, expected[i].type_code);
    EXPECT_EQ(entry.locked, expected[i].locked);
    EXPECT_EQ(entry.access, expected[i].locked ? "*" : " ");
    EXPECT_EQ(entry.length, expected[i].length);
    EXPECT_EQ(entry.used, expected[i].used);
    EXPECT_EQ(entry.dialect == BasicDialect::applesoft, expected[i].applesoft);
    EXPECT_EQ(entry.problem, "");
  }
  EXPECT_EQ(disk.volume().read_program(catalog.entries[0]).bytes, program_of_lines(3));
}

// A deleted entry is stepped over; a never-used one ends the catalog.
TEST(Dos33Catalog, SkipsDeletedEntriesAndEndsAtAnUnusedOne) {
  Dos33Writer writer;
  for (int number = 1; number <= 10; ++number) {
    writer.add({"F" + std::to_string(number), 0x02, false,
                with_length_prefix(program_of_lines(1, std::to_string(number)))});
  }
  writer.catalog_entry(1)[0] = 0xFF;
  writer.catalog_entry(8)[0] = 0x00;
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  std::vector<std::string> names;
  for (const disk::CatalogEntry& entry : disk.volume().read_catalog().entries) {
    names.push_back(entry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"F1", "F3", "F4", "F5", "F6", "F7", "F8"}));
}

TEST(Dos33Catalog, AThirteenSectorDiskIsDos32) {
  Dos33Writer writer(13);
  writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(40))});
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(disk::describe(catalog.kind), "DOS 3.2");
  EXPECT_EQ(catalog.total, 455U);
  EXPECT_EQ(catalog.free, std::optional<std::uint32_t>(33 * 13 - 4));
  ASSERT_EQ(catalog.entries.size(), 1U);
  EXPECT_EQ(disk.volume().read_program(catalog.entries[0]).bytes, program_of_lines(40));
}

// Track 0 holds DOS itself: a track/sector list that names it, for a data sector or for the
// next list, names no sector, and what track 0 holds is never taken for the file's.
TEST(Dos33Files, TrackZeroHoldsNoFilesSectors) {
  Dos33Writer writer;
  const auto [program_track, program_sector] =
      writer.add({"PROGRAM", 0x02, false, with_length_prefix(Bytes(300, '\x01'))});
  const auto [text_track, text_sector] = writer.add({"TEXT", 0x00, false, Bytes(3 * 256, 'T')});
  const auto [long_track, long_sector] = writer.add({"LONG", 0x00, false, Bytes(123 * 256, 'L')});
  // Boot code that would read as pairs of track 18, sector 1.
  std::fill_n(writer.sector(0, 5), 256, 18);
  writer.sector(0, 5)[0x0D] = 1;
  writer.sector(program_track, program_sector)[0x0E] = 0;
  writer.sector(program_track, program_sector)[0x0F] = 5;
  writer.sector(text_track, text_sector)[0x0E] = 0;
  writer.sector(text_track, text_sector)[0x0F] = 5;
  writer.sector(long_track, long_sector)[1] = 0;
  writer.sector(long_track, long_sector)[2] = 5;
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  ASSERT_EQ(catalog.entries.size(), 3U);
  EXPECT_EQ(catalog.entries[0].length, std::optional<std::uint64_t>(300));
  EXPECT_EQ(disk.volume().read_program(catalog.entries[0]).problem,
            "it ends after 254 bytes, before its length of 300");
  EXPECT_EQ(catalog.entries[1].length, std::optional<std::uint64_t>(256));
  EXPECT_EQ(catalog.entries[1].problem, "");
  EXPECT_EQ(catalog.entries[2].length, std::optional<std::uint64_t>(122 * 256));
  EXPECT_EQ(catalog.entries[2].problem, "");
}

// A type A file is its length's bytes after the two that tell it, however many sectors
// that takes; what its last sector holds after them is not part of it.
TEST(Dos33Files, AProgramIsAsLongAsItsLengthSays) {
  for (std::size_t length : {0, 1, 254, 255, 256, 510, 1000}) {
    SCOPED_TRACE(length);
    Bytes program(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
      program[i] = static_cast<char>(i * 7 + 1);
    }
    Dos33Writer writer;
    writer.add({"P", 0x02, false, with_length_prefix(program) + Bytes(600, '\xEE')});
    OpenedDisk disk(writer.image());
    ASSERT_TRUE(disk.opened()) << disk.why();
    const disk::VolumeCatalog catalog = disk.volume().read_catalog();
    const disk::ProgramBytes read = disk.volume().read_program(catalog.entries.at(0));
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.bytes, program);
  }
}

// A data sector that cannot be read after others could be: no bytes at all with the
// problem (never the sectors before it, which a caller could take for the file). Here the
// second data sector lies on a track a cut WOZ file no longer holds.
TEST(Dos33Files, AnUnreadableDataSectorGivesNoBytes) {
  Dos33Writer writer;
  const auto [list_track, list_sector] =
      writer.add({"P", 0x02, false, with_length_prefix(Bytes(600, '\x01'))});
  std::uint8_t* list = writer.sector(list_track, list_sector);
  ASSERT_LT(list[0x0C], 21);  // the first data sector is kept
  list[0x0E] = 30;            // the second is on track 30
  constexpr std::size_t kWozTracks = 256;
  constexpr std::size_t kWozTrack = 6656;
  const Bytes woz = woz_image(writer.image(), 1).substr(0, kWozTracks + 21 * kWozTrack);
  OpenedDisk disk(woz, "cut.woz");
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  ASSERT_EQ(catalog.entries.size(), 1U);
  const disk::ProgramBytes program = disk.volume().read_program(catalog.entries[0]);
  EXPECT_NE(program.problem.find("its data sector at track 30"), std::string::npos)
      << program.problem;
  EXPECT_EQ(program.bytes, "");
  const disk::StoredFile file = disk.volume().read_file(catalog.entries[0]);
  EXPECT_FALSE(file.problem.empty());
  EXPECT_EQ(file.bytes, "");
}

TEST(Dos33Files, AFileWithNoDataOrNotInTheCatalogIsNotRead) {
  Dos33Writer writer;
  const auto [track, sector] =
      writer.add({"EMPTY", 0x02, false, with_length_prefix(program_of_lines(1))});
  writer.sector(track, sector)[0x0C] = 0;
  writer.sector(track, sector)[0x0D] = 0;
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  ASSERT_EQ(catalog.entries.size(), 1U);
  EXPECT_EQ(catalog.entries[0].problem, "it has no data sector");
  EXPECT_EQ(catalog.entries[0].length, std::nullopt);
  EXPECT_EQ(disk.volume().read_program(catalog.entries[0]).problem, "it has no data sector");
  disk::CatalogEntry stranger = catalog.entries[0];
  stranger.id = 1;
  EXPECT_EQ(disk.volume().read_program(stranger).problem, "it is not in this volume's catalog");
}

// Lists that name the same data sector again and again stop at as many sectors as the disk
// has, however long their chain.
TEST(Dos33Files, AFileNamesNoMoreSectorsThanTheDiskHas) {
  Dos33Writer writer;
  const auto [first_track, first_sector] = writer.add({"HUGE", 0x00, false, "X"});
  std::pair<int, int> list{first_track, first_sector};
  for (int next = 1; next <= 5; ++next) {
    std::uint8_t* bytes = writer.sector(list.first, list.second);
    for (int pair = 0; pair < 122; ++pair) {
      bytes[0x0C + pair * 2] = 20;
      bytes[0x0D + pair * 2] = 0;
    }
    bytes[1] = next < 5 ? 19 : 0;
    bytes[2] = static_cast<std::uint8_t>(next < 5 ? next : 0);
    list = {19, next};
  }
  OpenedDisk disk(writer.image());
  ASSERT_TRUE(disk.opened()) << disk.why();
  const disk::VolumeCatalog catalog = disk.volume().read_catalog();
  EXPECT_EQ(catalog.entries.at(0).problem,
            "its track/sector list names a sector off the disk (track 20, sector 0)");
  // Four lists of 122 are fewer than the disk's 560 sectors.
  writer.sector(19, 3)[1] = 0;
  OpenedDisk shorter(writer.image());
  ASSERT_TRUE(shorter.opened()) << shorter.why();
  EXPECT_EQ(shorter.volume().read_catalog().entries.at(0).length,
            std::optional<std::uint64_t>(4 * 122 * 256));
}

}  // namespace
}  // namespace verdanix::doubles
