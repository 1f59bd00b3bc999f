// Damaged and hostile images: each damage is reported for its file (or the catalog) by
// name and reason, the exit status says so, and every undamaged file is still extracted.
#include <gtest/gtest.h>

#include <functional>

#include "disk/image/gzip.h"
#include "support/disk_run.h"

namespace verdanix::doubles {
namespace {

Bytes small_program(int number) {
  return program_of_lines(2, "FILE" + std::to_string(number));
}

// Files F1, F2 ... of one small program each: F1 has its list at track 18 sector 0 and its
// data at sector 1, F2 at sectors 2 and 3, and so on.
Dos33Writer dos_with_files(int count, int sectors_per_track = 16) {
  Dos33Writer writer(sectors_per_track);
  for (int number = 1; number <= count; ++number) {
    writer.add(
        {"F" + std::to_string(number), 0x02, false, with_length_prefix(small_program(number))});
  }
  return writer;
}

std::vector<std::string> file_names(std::initializer_list<int> numbers) {
  std::vector<std::string> names;
  for (int number : numbers) {
    names.push_back("F" + std::to_string(number));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Another valid disk byte (6-and-2, or 5-and-3 on a 13-sector disk) in the data field of
// the track's sector written `physical`th.
Bytes with_bad_data_byte(Bytes nibbles, int track, int physical, bool five_and_three = false) {
  std::size_t at = static_cast<std::size_t>(track) * 6656;
  for (int field = 0; field <= physical; ++field) {
    at = nibbles.find("\xD5\xAA\xAD", at) + 3;
  }
  const char first = five_and_three ? '\xAB' : '\x96';
  const char second = five_and_three ? '\xAD' : '\x97';
  nibbles[at + 10] = nibbles[at + 10] == first ? second : first;
  return nibbles;
}

Bytes catalog_loop() {
  Dos33Writer writer = dos_with_files(14);  // two full catalog sectors: 15 then 14
  writer.sector(17, 14)[1] = 17;
  writer.sector(17, 14)[2] = 15;
  return writer.image();
}

Bytes list_off_the_disk() {
  Dos33Writer writer = dos_with_files(3);
  writer.catalog_entry(1)[0] = 40;
  return writer.image();
}

Bytes data_sector_off_the_disk() {
  Dos33Writer writer = dos_with_files(3);
  writer.sector(18, 2)[0x0C] = 99;
  return writer.image();
}

Bytes list_chain_loop() {
  Dos33Writer writer = dos_with_files(1);
  // 122 data sectors fill one list exactly; its link then points back at itself.
  const auto [track, sector] = writer.add({"F2", 0x02, false, Bytes(122 * 256, '\0')});
  writer.sector(track, sector)[1] = static_cast<std::uint8_t>(track);
  writer.sector(track, sector)[2] = static_cast<std::uint8_t>(sector);
  writer.add({"F3", 0x02, false, with_length_prefix(small_program(3))});
  return writer.image();
}

Bytes file_cut_short() {
  Dos33Writer writer = dos_with_files(1);
  Bytes file = with_length_prefix(small_program(2));
  file[1] = 0x40;  // says 16 KB more than it holds
  writer.add({"F2", 0x02, false, file});
  writer.add({"F3", 0x02, false, with_length_prefix(small_program(3))});
  return writer.image();
}

// F1, F2 and F3 on ProDOS, F2 kept as `storage` with the first pointer of its key block
// replaced by `pointer`.
Bytes prodos_with_bad_pointer(ProdosWriter::Storage storage, std::uint32_t pointer) {
  ProdosWriter writer("DAMAGED", 280);
  writer.add_file("F1", 0xFC, small_program(1));
  const std::uint32_t key = writer.add_file("F2", 0xFC, small_program(2), storage);
  writer.add_file("F3", 0xFC, small_program(3));
  writer.block(key)[0] = static_cast<std::uint8_t>(pointer & 0xFF);
  writer.block(key)[256] = static_cast<std::uint8_t>(pointer >> 8);
  return writer.image();
}

Bytes index_block_outside() {
  return prodos_with_bad_pointer(ProdosWriter::Storage::sapling, 0xFFFF);
}

Bytes master_index_outside() {
  return prodos_with_bad_pointer(ProdosWriter::Storage::tree, 800);
}

Bytes data_block_zero() {
  ProdosWriter writer("DAMAGED", 280);
  writer.add_file("F1", 0xFC, small_program(1));
  writer.add_file("F2", 0xFC, small_program(2));
  writer.add_file("F3", 0xFC, small_program(3));
  std::uint8_t* f2 = writer.block(2) + 4 + 2 * 0x27;  // the header, F1, then F2
  f2[0x11] = 0;
  f2[0x12] = 0;
  return writer.image();
}

Bytes directory_loop() {
  ProdosWriter writer("DAMAGED", 280);
  writer.add_file("F1", 0xFC, small_program(1));
  writer.add_directory("SUB");
  writer.add_file("SUB/F2", 0xFC, small_program(2));
  writer.add_file("F3", 0xFC, small_program(3));
  // The subdirectory is the one block after the volume's own and the first file's.
  std::uint32_t key = 0;
  for (std::uint32_t block = 7; block < 280 && key == 0; ++block) {
    key = (writer.block(block)[4] >> 4) == 0xE ? block : 0;
  }
  writer.block(key)[2] = static_cast<std::uint8_t>(key);
  writer.block(key)[3] = 0;
  return writer.image();
}

Bytes bad_nibble_checksum() {
  // F2's data is DOS sector 3 of track 18, physical sector 9.
  return with_bad_data_byte(nibble_image(dos_with_files(3).image()), 18, 9);
}

Bytes bad_old_nibble_checksum() {
  // F2's data is sector 3 of track 18, the last a 13-sector track holds.
  return with_bad_data_byte(nibble_image(dos_with_files(3, 13).image()), 18, 12, true);
}

Bytes woz_track_cut_short() {
  Dos33Writer writer = dos_with_files(1);
  writer.add({"F2", 0x02, false, with_length_prefix(program_of_lines(600, "LONG"))});
  const Bytes woz = woz_image(writer.image(), 2);
  // Track 19's bits start at the block its entry names; the file ends half way through.
  const std::size_t entry = 256 + 19 * 8;
  const std::size_t start =
      (static_cast<std::uint8_t>(woz[entry]) | (static_cast<std::uint8_t>(woz[entry + 1]) << 8)) *
      512;
  return woz.substr(0, start + 3000);
}

struct DamageCase {
  const char* label;
  std::function<Bytes()> image;
  int status;
  std::string message;
  std::vector<std::string> extracted;
};

const DamageCase kDamage[] = {
    {"catalog loop", catalog_loop, 1, "the catalog chain loops back to track 17, sector 15\n",
     file_names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
    {"track/sector list off the disk", list_off_the_disk, 1,
     "F2: its track/sector list points off the disk (track 40, sector 2); not read\n",
     file_names({1, 3})},
    {"data sector off the disk", data_sector_off_the_disk, 1,
     "F2: its track/sector list names a sector off the disk (track 99, sector 3); not read\n",
     file_names({1, 3})},
    {"track/sector list loop", list_chain_loop, 1,
     "F2: its chain of track/sector lists loops back to track 18, sector 2; not read\n",
     file_names({1, 3})},
    {"file shorter than its length", file_cut_short, 1,
     "F2: it ends after 254 bytes, before its length of 16412; not read\n", file_names({1, 3})},
    {"ProDOS index block pointing outside", index_block_outside, 1,
     "F2: its index block points outside the volume (block 65535); not read\n", file_names({1, 3})},
    {"ProDOS master index block pointing outside", master_index_outside, 1,
     "F2: its index block lies outside the volume (block 800); not read\n", file_names({1, 3})},
    {"ProDOS data block 0", data_block_zero, 1,
     "F2: its data block is block 0 (the boot block); not read\n", file_names({1, 3})},
    {"ProDOS directory loop",
     directory_loop,
     1,
     "directory SUB: its chain loops back to block ",
     {"F1", "F3", "SUB%2FF2"}},
    {"bad nibble checksum", bad_nibble_checksum, 1,
     "F2: its data sector at track 18, sector 3 has a bad checksum; not read\n",
     file_names({1, 3})},
    {"bad 13-sector nibble checksum", bad_old_nibble_checksum, 1,
     "F2: its data sector at track 18, sector 3 has a bad checksum; not read\n",
     file_names({1, 3})},
    {"WOZ track cut short", woz_track_cut_short, 1, "F2: its data sector at track 19, sector ",
     file_names({1})},
    {"0-byte image", [] { return Bytes(); }, 2, ": empty file (0 bytes), not a disk image\n", {}},
    {"143,359-byte image",
     [] { return dos_with_files(3).image().substr(0, 143359); },
     2,
     ": 143359 bytes: not a disk image",
     {}},
    {"no file system",
     [] { return Bytes(kFloppyBytes, '\0'); },
     2,
     ": 140 KB image with no DOS 3.3, DOS 3.2 or ProDOS file system on it\n",
     {}},
    {"gzip cut short",
     [] { return gzip_stored(dos_with_files(3).image()).substr(0, 70000); },
     2,
     ": gzip: damaged or cut short\n",
     {}},
    {"gzip of no disk",
     [] { return gzip_stored(Bytes(1000, '\0')); },
     2,
     ": gzip holding 1000 bytes: not a disk image",
     {}},
};

TEST(Gzip, StopsInflatingAtTheLimit) {
  std::string out;
  std::string why;
  EXPECT_FALSE(disk::gunzip(gzip_stored(Bytes(5000, 'x')), 1000, out, why));
  EXPECT_EQ(out, "");
  EXPECT_EQ(why, "gzip: holds more than 1000 bytes, more than any disk");
  EXPECT_TRUE(disk::gunzip(gzip_stored(Bytes(5000, 'x')), 5000, out, why));
  EXPECT_EQ(out, Bytes(5000, 'x'));
}

// Test names show the label, not the bytes.
void PrintTo(const DamageCase& value, std::ostream* out) {
  *out << value.label;
}

class Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damage, IsReportedAndTheRestIsStillExtracted) {
  const DamageCase& damage = GetParam();
  ScratchFolder folder;
  folder.write("image", damage.image());
  ScratchFolder out;
  const DiskRun run = run_disk({"extract", folder.file("image"), "-o", out.path()});
  EXPECT_EQ(run.status, damage.status) << run.err;
  EXPECT_PRED2(contains, run.err, "verdanix-disk: " + folder.file("image") + ": ");
  EXPECT_PRED2(contains, run.err, damage.message);
  EXPECT_EQ(out.names(), damage.extracted);
  for (const std::string& name : damage.extracted) {
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    EXPECT_EQ(out.read(name), small_program(std::stoi(name.substr(digits)))) << name;
  }
  // The catalog reads no program: it fails only where the image cannot be read at all.
  const DiskRun catalog = run_disk({"catalog", folder.file("image")});
  EXPECT_EQ(catalog.status == 2, damage.status == 2);
}

INSTANTIATE_TEST_SUITE_P(Images, Damage, ::testing::ValuesIn(kDamage), [](const auto& info) {
  std::string name = info.param.label;
  for (char& c : name) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
});

// A WOZ 2 file of 4 MB whose every track names one entry of the track data, and that
// entry claims every block to the end and 2^32 - 1 bits: a few tracks' worth is read, once.
TEST(Hostile, AWozWhoseTracksAllClaimTheWholeFileIsReadQuickly) {
  Bytes woz = woz_image(dos_with_files(3).image(), 2);
  woz.resize(std::size_t{4} << 20, '\xFF');
  constexpr std::size_t kTrackMap = 12 + 8 + 60 + 8;
  std::fill_n(woz.begin() + kTrackMap, 160, '\0');
  constexpr std::size_t kFirstEntry = 256;
  const std::uint32_t blocks = static_cast<std::uint32_t>(woz.size() / 512 - 3);
  woz[kFirstEntry + 2] = static_cast<char>(blocks & 0xFF);
  woz[kFirstEntry + 3] = static_cast<char>(blocks >> 8);
  std::fill_n(woz.begin() + kFirstEntry + 4, 4, '\xFF');
  ScratchFolder folder;
  folder.write("bomb.woz", woz);
  const DiskRun run = run_disk({"catalog", folder.file("bomb.woz")});
  EXPECT_EQ(run.status, 2);  // only track 0 is there, and no catalog on it
  EXPECT_PRED2(contains, run.err, "no DOS 3.3, DOS 3.2 or ProDOS file system");
}

// Nothing from the image or the command line reaches the terminal raw: an OSC sequence in
// a ProDOS directory name, in the image's path and in -o DIR comes out as % and hex digits.
TEST(Hostile, TextFromTheImageOrTheUserIsEscapedOnStandardError) {
  ProdosWriter writer("ESC", 280);
  const std::string osc = "D\x1B]0;X\x07";
  writer.add_directory(osc);
  writer.add_file(osc + "/F1", 0xFC, small_program(1));
  writer.block(7)[2] = 7;  // the directory's key block, its chain looped
  ScratchFolder folder;
  folder.write("esc.po", writer.image());
  const DiskRun catalog = run_disk({"catalog", folder.file("esc.po")});
  EXPECT_PRED2(contains, catalog.err, "esc.po: directory D%1B]0;X%07: its chain loops back");
  // UTF-8 stays readable; a C1 control in it does not.
  const std::string path = folder.file("d\x1B]2;T\x07\xC2\x9B\xC3\xA9.po");
  const DiskRun missing = run_disk({"catalog", path});
  EXPECT_PRED2(contains, missing.err, "/d%1B]2;T%07%C2%9B\xC3\xA9.po: cannot open it");
  const DiskRun folder_named =
      run_disk({"extract", folder.file("esc.po"), "-o", folder.file("esc.po/\x1B[2J")});
  EXPECT_PRED2(contains, folder_named.err,
               "esc.po/%1B[2J: " + folder.file("esc.po") + " is a file");
  for (const DiskRun& run : {catalog, missing, folder_named}) {
    EXPECT_EQ(run.err.find_first_of("\x1B\x07"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace verdanix::doubles
