// What new and put lay down, byte for byte: the blank disks' fixed fields, a new entry's
// fields, a DOS 3.3 program of two track/sector lists, replaced files that leak nothing,
// a 32 MB volume as a target and the longest DOS 3.3 name.
#include <gtest/gtest.h>

#include <filesystem>

#include "doubles/devices.h"
#include "support/disk_check.h"
#include "support/disk_run.h"

namespace verdanix::doubles {
namespace {

std::uint8_t byte_at(const Bytes& image, std::size_t at) {
  return static_cast<std::uint8_t>(image[at]);
}

std::uint32_t word_at(const Bytes& image, std::size_t at) {
  return byte_at(image, at) | (byte_at(image, at + 1) << 8);
}

constexpr std::size_t kVtoc = 17 * 16 * 256;
constexpr std::size_t kVolumeHeader = 2 * 512 + 4;

// Free sectors or blocks in the map of a DOS-order or ProDOS-order image.
int free_count(const Bytes& image, bool prodos) {
  int free = 0;
  const std::uint32_t units = prodos ? word_at(image, kVolumeHeader + 0x25) : 560;
  for (std::uint32_t unit = 0; unit < units; ++unit) {
    const std::uint8_t bits =
        prodos ? byte_at(image, word_at(image, kVolumeHeader + 0x23) * 512 + unit / 8)
               : byte_at(image, kVtoc + 0x38 + (unit / 16) * 4 + (unit % 16 >= 8 ? 0 : 1));
    free += ((prodos ? bits >> (7 - unit % 8) : bits >> (unit % 8)) & 1);
  }
  return free;
}

class PutLayout : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder_.file(name); }
  // A blank disk made by new.
  Bytes blank(const std::string& name, bool prodos) {
    EXPECT_EQ(run_disk(prodos ? std::vector<std::string>{"new", file(name), "--prodos", "BLANK"}
                              : std::vector<std::string>{"new", file(name), "--dos33"})
                  .status,
              0);
    return folder_.read(name);
  }
  // Puts the file and checks that nothing else on the disk changed.
  void put_kept(const std::string& disk, bool prodos, const std::string& program,
                const std::string& as, bool replace = false) {
    const Bytes before = folder_.read(disk);
    std::vector<std::string> words{"put", file(disk), file(program), "--as", as};
    if (replace) {
      words.push_back("--replace");
    }
    const DiskRun put = run_disk(words);
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(kept_all_but(before, folder_.read(disk), prodos, as), "");
  }
  // The program's bytes as extract writes them.
  Bytes extracted(const std::string& disk, const std::string& name) {
    ScratchFolder out;
    EXPECT_EQ(run_disk({"extract", file(disk), "-o", out.path(), "-n", name}).status, 0);
    return out.read(name);
  }
  ScratchFolder folder_;
};

TEST_F(PutLayout, TheBlankDisksFixedFieldsAreThoseDosAndProdosWrite) {
  const Bytes dos = blank("blank.dsk", false);
  const std::pair<std::size_t, int> vtoc_fields[] = {
      {0x01, 17}, {0x02, 15}, {0x03, 3},  {0x06, 254}, {0x27, 122}, {0x30, 17},
      {0x31, 1},  {0x34, 35}, {0x35, 16}, {0x36, 0},   {0x37, 1},
  };
  for (const auto& [at, value] : vtoc_fields) {
    EXPECT_EQ(byte_at(dos, kVtoc + at), value) << "VTOC byte " << at;
  }
  // The catalog: track 17, sectors 15 down to 1, 7 entries each, 105 in all.
  int sectors = 0;
  for (int track = 17, sector = 15; track != 0; ++sectors) {
    const std::size_t at = kVtoc + static_cast<std::size_t>(sector) * 256;
    EXPECT_EQ(track, 17);
    EXPECT_EQ(sector, 15 - sectors);
    track = byte_at(dos, at + 1);
    sector = byte_at(dos, at + 2);
  }
  EXPECT_EQ(sectors * 7, 105);
  EXPECT_EQ(check_disk(dos, false).problem, "");
  EXPECT_EQ(check_disk(dos, false).leaked, 0u);

  const Bytes prodos = blank("blank.po", true);
  EXPECT_EQ(byte_at(prodos, kVolumeHeader), 0xF5);         // a volume header, 5 letters
  EXPECT_EQ(byte_at(prodos, kVolumeHeader + 0x1E), 0xC3);  // destroy, rename, write, read
  EXPECT_EQ(byte_at(prodos, kVolumeHeader + 0x1F), 0x27);
  EXPECT_EQ(byte_at(prodos, kVolumeHeader + 0x20), 0x0D);
  EXPECT_EQ(word_at(prodos, kVolumeHeader + 0x23), 6u);
  EXPECT_EQ(word_at(prodos, kVolumeHeader + 0x25), 280u);
  EXPECT_EQ(check_disk(prodos, true).problem, "");
  EXPECT_EQ(check_disk(prodos, true).leaked, 0u);

  // A new entry: its access byte, type, aux type and the pointer to its directory's header.
  folder_.write("P.BAS", program_of_lines(3, "P"));
  put_kept("blank.po", true, "P.BAS", "P");
  const Bytes put = folder_.read("blank.po");
  const std::size_t entry = kVolumeHeader + 0x27;  // the first entry after the header
  EXPECT_EQ(byte_at(put, entry), 0x11);            // a seedling named in one letter
  EXPECT_EQ(byte_at(put, entry + 0x10), 0xFC);
  EXPECT_EQ(byte_at(put, entry + 0x1E), 0xE3);
  EXPECT_EQ(word_at(put, entry + 0x1F), 0x0801u);
  EXPECT_EQ(word_at(put, entry + 0x25), 2u);
  EXPECT_EQ(word_at(put, kVolumeHeader + 0x21), 1u);  // the file count
}

TEST_F(PutLayout, ProgramsOfTwoListsAndSaplingsAreReplacedWithoutLeakingSpace) {
  // 141 data sectors: a second track/sector list.
  const Bytes two_lists = program_of_lines(2000, "TWO LISTS!");
  ASSERT_GT(two_lists.size() + 2, 122u * 256);
  folder_.write("TWO.BAS", two_lists);
  folder_.write("SMALL.BAS", program_of_lines(3, "SMALL"));
  for (const bool prodos : {false, true}) {
    SCOPED_TRACE(prodos ? "ProDOS" : "DOS 3.3");
    const std::string disk = prodos ? "two.po" : "two.dsk";
    const int empty = free_count(blank(disk, prodos), prodos);
    folder_.write("OLD.BAS", program_of_lines(3, "OLD"));
    put_kept(disk, prodos, "OLD.BAS", "OLD");
    const int with_old = free_count(folder_.read(disk), prodos);
    put_kept(disk, prodos, "TWO.BAS", "TWO");
    EXPECT_TRUE(extracted(disk, "TWO") == two_lists);
    // 141 data sectors and 2 lists; 71 data blocks and an index block.
    EXPECT_EQ(free_count(folder_.read(disk), prodos), with_old - (prodos ? 72 : 143));
    put_kept(disk, prodos, "SMALL.BAS", "TWO", true);
    EXPECT_EQ(free_count(folder_.read(disk), prodos), with_old - (prodos ? 1 : 2));
    EXPECT_EQ(run_disk({"list", file(disk), "TWO"}).out,
              verdanix_listing(program_of_lines(3, "SMALL")));
    EXPECT_LT(with_old, empty);
  }
  // A sapling (three blocks and an index) replaced by a seedling gives back three blocks.
  folder_.write("SAP.BAS", program_of_lines(100, "SAPLING"));
  const int before = free_count(folder_.read("two.po"), true);
  put_kept("two.po", true, "SAP.BAS", "SAP");
  EXPECT_EQ(free_count(folder_.read("two.po"), true), before - 4);
  put_kept("two.po", true, "SMALL.BAS", "SAP", true);
  EXPECT_EQ(free_count(folder_.read("two.po"), true), before - 1);
}

TEST_F(PutLayout, A32MegabyteVolumeTakesAProgram) {
  ProdosWriter writer("HUGE", 65535);
  writer.add_file("OLD", 0xFC, program_of_lines(50, "OLD"));
  folder_.write("huge.po", writer.image());
  folder_.write("NEW.BAS", program_of_lines(300, "NEW"));
  put_kept("huge.po", true, "NEW.BAS", "NEW");
  EXPECT_EQ(folder_.read("huge.po").size(), std::size_t{65535} * 512);
  EXPECT_EQ(run_disk({"list", file("huge.po"), "NEW"}).out,
            verdanix_listing(program_of_lines(300, "NEW")));
}

TEST_F(PutLayout, ADos33NameHasUpTo30Characters) {
  blank("names.dsk", false);
  folder_.write("P.BAS", program_of_lines(3, "P"));
  const std::string longest = "A23456789 123456789 123456789Z";
  ASSERT_EQ(longest.size(), 30u);
  put_kept("names.dsk", false, "P.BAS", longest);
  EXPECT_EQ(run_disk({"list", file("names.dsk"), longest}).out,
            verdanix_listing(program_of_lines(3, "P")));
  const Bytes kept = folder_.read("names.dsk");
  const DiskRun too_long =
      run_disk({"put", file("names.dsk"), file("P.BAS"), "--as", longest + "X"});
  EXPECT_EQ(too_long.status, 1);
  EXPECT_PRED2(contains, too_long.err, "a DOS 3.3 name has 1 to 30 characters");
  EXPECT_EQ(folder_.read("names.dsk"), kept);
}

// The catalog's field of the file, from its JSON: `"field": ` and what follows, up to the
// next comma.
std::string field_of(const std::string& json, const std::string& name, const std::string& field) {
  const std::size_t entry = json.find("{\"name\": \"" + name + "\"");
  const std::size_t at = json.find("\"" + field + "\": ", entry);
  return entry == std::string::npos || at == std::string::npos
             ? ""
             : json.substr(at + field.size() + 4, json.find(',', at) - at - field.size() - 4);
}

TEST_F(PutLayout, AProdosFileIsDatedAndAReplacedOneKeepsItsCreation) {
  blank("dated.po", true);
  folder_.write("P.BAS", program_of_lines(3, "P"));
  FakeClock clock;
  clock.calendar = {2027, 1, 3, 20, 31};
  ASSERT_EQ(run_disk({"put", file("dated.po"), file("P.BAS")}, &clock).status, 0);
  const Bytes put = folder_.read("dated.po");
  const std::size_t entry = kVolumeHeader + 0x27;
  // 2027-01-03: day 3, month 1, year 27 in 5, 4 and 7 bits; then the minute and the hour.
  EXPECT_EQ(put.substr(entry + 0x18, 4), Bytes("\x23\x36\x1F\x14", 4));
  EXPECT_EQ(put.substr(entry + 0x21, 4), Bytes("\x23\x36\x1F\x14", 4));
  clock.calendar = {2028, 2, 29, 9, 5};
  ASSERT_EQ(run_disk({"put", file("dated.po"), file("P.BAS"), "--replace"}, &clock).status, 0);
  const std::string json = run_disk({"catalog", "--json", file("dated.po")}).out;
  EXPECT_EQ(field_of(json, "P", "created"), "\"2027-01-03T20:31\"");
  EXPECT_EQ(field_of(json, "P", "modified"), "\"2028-02-29T09:05\"");
}

}  // namespace
}  // namespace verdanix::doubles
