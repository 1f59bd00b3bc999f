// put against maps of free space that lie: every kind refused with the image as it was,
// catalog telling it, --fix-map rebuilding the map so that every old file stays whole, and
// space two files share refused always.
#include <gtest/gtest.h>

#include <functional>

#include "support/disk_check.h"
#include "support/disk_run.h"

namespace verdanix::doubles {
namespace {

// Marks a sector free in the VTOC of a DOS-order image.
void free_sector(Bytes& image, int track, int sector) {
  const std::size_t at =
      17 * 16 * 256 + 0x38 + static_cast<std::size_t>(track) * 4 + (sector >= 8 ? 0 : 1);
  image[at] = static_cast<char>(image[at] | (1 << (sector % 8)));
}

// Marks a block free in the bitmap (block 6) of a ProDOS-order volume.
void free_block(Bytes& image, std::uint32_t block) {
  const std::size_t at = 6 * 512 + block / 8;
  image[at] = static_cast<char>(image[at] | (0x80 >> (block % 8)));
}

// HELLO: its list at track 18, sector 0, its data at sector 1; WORLD: sectors 2 and 3.
Bytes dos_disk() {
  Dos33Writer writer;
  writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(3, "HELLO"))});
  writer.add({"WORLD", 0x02, false, with_length_prefix(program_of_lines(3, "WORLD"))});
  return writer.image();
}

// Blocks 2 to 5 the volume directory, 6 the bitmap; HELLO at 7; SAP's data at 8 to 10 and
// its index at 11; GAMES at 12, its INNER at 13.
Bytes prodos_disk() {
  ProdosWriter writer("LIES", 280);
  writer.add_file("HELLO", 0xFC, program_of_lines(3, "HELLO"));
  writer.add_file("SAP", 0xFC, program_of_lines(100, "SAPLING"));
  writer.add_directory("GAMES");
  writer.add_file("GAMES/INNER", 0xFC, program_of_lines(2, "INNER"));
  return writer.image();
}

struct LyingMap {
  const char* what;
  bool prodos;
  std::function<void(Bytes&)> damage;
  const char* told;
  bool shared;  ///< two owners of one unit: refused even with --fix-map
};

const LyingMap kLyingMaps[] = {
    {"a data sector", false, [](Bytes& d) { free_sector(d, 18, 1); },
     "the VTOC calls track 18, sector 1 free, but it belongs to HELLO", false},
    {"a track/sector list", false, [](Bytes& d) { free_sector(d, 18, 2); },
     "the VTOC calls track 18, sector 2 free, but it belongs to WORLD", false},
    {"a catalog sector", false, [](Bytes& d) { free_sector(d, 17, 15); },
     "free, but it belongs to the catalog", false},
    {"the VTOC", false, [](Bytes& d) { free_sector(d, 17, 0); }, "free, but it belongs to the VTOC",
     false},
    {"DOS on a disk that boots", false,
     [](Bytes& d) {
       d[0] = 0x01;  // the boot sector's count of sectors to load
       for (int sector = 0; sector < 16; ++sector) {
         free_sector(d, 1, sector);
         free_sector(d, 2, sector);
       }
     },
     "the VTOC calls 32 sectors free that belong to DOS (tracks 0 to 2)", false},
    {"a sector two files share", false,
     [](Bytes& d) { d[(18 * 16 + 2) * 256 + 0x0D] = 1; },  // WORLD's list names HELLO's data
     "HELLO and WORLD both use track 18, sector 1", true},
    {"the bitmap block", true, [](Bytes& d) { free_block(d, 6); },
     "the volume bitmap calls block 6 free, but it belongs to the volume bitmap", false},
    {"a volume directory block", true, [](Bytes& d) { free_block(d, 3); },
     "block 3 free, but it belongs to the volume directory", false},
    {"a seedling's data block", true, [](Bytes& d) { free_block(d, 7); },
     "block 7 free, but it belongs to HELLO", false},
    {"an index block", true, [](Bytes& d) { free_block(d, 11); },
     "block 11 free, but it belongs to SAP", false},
    {"a subdirectory's block", true, [](Bytes& d) { free_block(d, 12); },
     "block 12 free, but it belongs to directory GAMES", false},
    {"a block two files share", true,
     [](Bytes& d) { d[11 * 512 + 1] = 7; },  // SAP's second data block is HELLO's
     "HELLO and SAP both use block 7", true},
};

class PutMap : public ::testing::Test {
 protected:
  void SetUp() override { folder_.write("NEW.BAS", program_of_lines(4, "NEW")); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  ScratchFolder folder_;
};

TEST_F(PutMap, AMapThatLiesIsRefusedToldByCatalogAndRebuiltOnlyWhenAsked) {
  for (const LyingMap& lie : kLyingMaps) {
    SCOPED_TRACE(lie.what);
    Bytes made = lie.prodos ? prodos_disk() : dos_disk();
    lie.damage(made);
    const std::string disk = file(lie.prodos ? "lies.po" : "lies.dsk");
    folder_.write(lie.prodos ? "lies.po" : "lies.dsk", made);
    const auto image = [&] { return folder_.read(lie.prodos ? "lies.po" : "lies.dsk"); };

    const DiskRun refused = run_disk({"put", disk, file("NEW.BAS")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_PRED2(contains, refused.err, lie.told);
    EXPECT_PRED2(contains, refused.err, "the image is as it was");
    EXPECT_EQ(image(), made);
    const DiskRun replaced = run_disk({"put", disk, file("NEW.BAS"), "--as", "HELLO", "--replace"});
    EXPECT_EQ(replaced.status, 2);
    EXPECT_EQ(image(), made);

    const DiskRun catalog = run_disk({"catalog", disk});
    EXPECT_EQ(catalog.status, 1);
    EXPECT_PRED2(contains, catalog.err, lie.told);
    EXPECT_PRED2(contains, run_disk({"catalog", "--json", disk}).out, lie.told);

    const DiskRun fixed = run_disk({"put", disk, file("NEW.BAS"), "--fix-map"});
    if (lie.shared) {
      EXPECT_EQ(fixed.status, 2);
      EXPECT_EQ(image(), made);
      continue;
    }
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_PRED2(contains, fixed.err, "the map of free space rebuilt from what the files use");
    EXPECT_EQ(kept_all_but(made, image(), lie.prodos, "NEW"), "");
    EXPECT_EQ(check_disk(image(), lie.prodos).leaked, 0u);  // the map now exact
    EXPECT_EQ(run_disk({"list", disk, "NEW"}).out, verdanix_listing(program_of_lines(4, "NEW")));
    EXPECT_EQ(run_disk({"catalog", disk}).status, 0);
  }
}

// A map that keeps space nothing uses hides no file: put leaves it be, and --fix-map frees
// that space too.
TEST_F(PutMap, SpaceTheMapKeepsForNothingIsFreedOnlyByFixMap) {
  for (const bool prodos : {false, true}) {
    SCOPED_TRACE(prodos ? "ProDOS" : "DOS 3.3");
    Bytes made = prodos ? prodos_disk() : dos_disk();
    const std::size_t kept = prodos ? 6 * 512 + 100 / 8 : 17 * 16 * 256 + 0x38 + 30 * 4;
    made[kept] = 0;  // eight blocks from 96 on, or track 30's upper eight sectors: in use
    const std::string name = prodos ? "kept.po" : "kept.dsk";
    folder_.write(name, made);
    EXPECT_EQ(check_disk(made, prodos).leaked, 8u);
    const DiskRun put = run_disk({"put", file(name), file("NEW.BAS")});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(kept_all_but(made, folder_.read(name), prodos, "NEW"), "");
    EXPECT_EQ(check_disk(folder_.read(name), prodos).leaked, 8u);
    const DiskRun fixed =
        run_disk({"put", file(name), file("NEW.BAS"), "--as", "AGAIN", "--fix-map"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_PRED2(contains, fixed.err, "8 ");
    EXPECT_PRED2(contains, fixed.err, " it kept in use though nothing uses them");
    EXPECT_EQ(kept_all_but(made, folder_.read(name), prodos, "AGAIN"), "");
    EXPECT_EQ(check_disk(folder_.read(name), prodos).leaked, 0u);
  }
}

TEST_F(PutMap, ABitmapPastTheVolumesEndIsNeverReadOrWritten) {
  ProdosWriter writer("SHORT", 8192);  // two bitmap blocks, from block 6
  writer.add_file("HELLO", 0xFC, program_of_lines(3, "HELLO"));
  Bytes made = writer.image();
  made[2 * 512 + 4 + 0x23] = static_cast<char>(0xFF);  // the bitmap from block 8191 on
  made[2 * 512 + 4 + 0x24] = 0x1F;
  folder_.write("short.po", made);
  for (const char* fix : {"--replace", "--fix-map"}) {
    const DiskRun put = run_disk({"put", file("short.po"), file("NEW.BAS"), fix});
    EXPECT_EQ(put.status, 2);
    EXPECT_PRED2(contains, put.err, "runs past the volume's end");
    EXPECT_EQ(folder_.read("short.po"), made);
  }
  EXPECT_PRED2(contains, run_disk({"catalog", file("short.po")}).err, "runs past the volume's end");
}

// The catalog's "locked" for the file, from its JSON.
bool locked_in(const std::string& json, const std::string& name) {
  const std::size_t entry = json.find("{\"name\": \"" + name + "\"");
  return entry != std::string::npos &&
         json.substr(entry, json.find('}', entry) - entry).find("\"locked\": true") !=
             std::string::npos;
}

TEST_F(PutMap, ALockedFileIsReplacedOnlyWithForceAndStaysLocked) {
  Dos33Writer dos;
  dos.add({"HELLO", 0x02, true, with_length_prefix(program_of_lines(3, "HELLO"))});
  dos.add({"WORLD", 0x02, false, with_length_prefix(program_of_lines(3, "WORLD"))});
  ProdosWriter prodos("LOCKS", 280);
  prodos.add_file("HELLO", 0xFC, program_of_lines(3, "HELLO"), ProdosWriter::Storage::automatic,
                  true);
  prodos.add_file("WORLD", 0xFC, program_of_lines(3, "WORLD"));
  const std::pair<const char*, Bytes> disks[] = {{"locks.dsk", dos.image()},
                                                 {"locks.po", prodos.image()}};
  for (const auto& [name, made] : disks) {
    SCOPED_TRACE(name);
    const bool is_prodos = std::string(name) == "locks.po";
    folder_.write(name, made);
    const DiskRun refused =
        run_disk({"put", file(name), file("NEW.BAS"), "--as", "HELLO", "--replace"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_PRED2(contains, refused.err, "HELLO is locked (--force replaces it");
    EXPECT_EQ(folder_.read(name), made);
    const DiskRun forced =
        run_disk({"put", file(name), file("NEW.BAS"), "--as", "HELLO", "--replace", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(kept_all_but(made, folder_.read(name), is_prodos, "HELLO"), "");
    EXPECT_EQ(run_disk({"list", file(name), "HELLO"}).out,
              verdanix_listing(program_of_lines(4, "NEW")));
    const std::string json = run_disk({"catalog", "--json", file(name)}).out;
    EXPECT_TRUE(locked_in(json, "HELLO")) << json;
    EXPECT_FALSE(locked_in(json, "WORLD"));
    // An unlocked file needs no --force.
    EXPECT_EQ(run_disk({"put", file(name), file("NEW.BAS"), "--as", "WORLD", "--replace"}).status,
              0);
  }
}

}  // namespace
}  // namespace verdanix::doubles
