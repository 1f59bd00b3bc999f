// verdanix-disk on images built by the tests: every container and order, every command.
#include <gtest/gtest.h>

#include "disk/disk_test_support.h"

namespace verdanix::testing {
namespace {

// Programs every built volume holds, with their names on the disk and on the host.
struct Program {
  std::string apple_name;
  std::string host_name;
  Bytes bytes;
};

// A program whose zero link is followed by bytes that are not part of it.
Bytes program_with_trailing_bytes() {
  return program_of_lines(3, "TRAIL") + Bytes("\x12\x34GARBAGE\xFF", 10);
}

std::vector<Program> dos_programs() {
  return {{"DEMO", "DEMO", demo_program()},
          {"MANY LINES", "MANY LINES", program_of_lines(900)},
          {"TRAILING", "TRAILING", program_with_trailing_bytes()},
          {"LOCKED", "LOCKED", program_of_lines(2, "LOCKED")},
          {"A/B\x07"
           "C",
           "A%2FB%07C", program_of_lines(1, "SLASH")},
          {"CON", "%43ON", program_of_lines(1, "DEVICE")}};
}

Bytes dos_volume() {
  Dos33Writer writer;
  for (const Program& program : dos_programs()) {
    writer.add({program.apple_name, 0x02, program.apple_name == "LOCKED",
                with_length_prefix(program.bytes)});
  }
  writer.add({"BINARY", 0x04, false, Bytes("\x00\x08\x03\x00\x60\x60\x60", 7)});
  return writer.image();
}

std::vector<Program> prodos_programs() {
  return {{"DEMO", "DEMO", demo_program()},
          {"GAMES/HELLO", "GAMES%2FHELLO", program_of_lines(40)},
          {"GAMES/DEEP/MORE", "GAMES%2FDEEP%2FMORE", program_of_lines(5, "DEEP")},
          {"SAPLING", "SAPLING", program_of_lines(2, "SAP")},
          {"TREE", "TREE", program_of_lines(700, "TREE")},
          {"BIG", "BIG", program_of_lines(2700, "BIG")}};
}

Bytes prodos_volume(std::uint32_t blocks) {
  ProdosWriter writer("TESTVOL", blocks);
  writer.add_file("DEMO", 0xFC, demo_program());
  writer.add_directory("GAMES");
  writer.add_file("GAMES/HELLO", 0xFC, program_of_lines(40));
  writer.add_directory("GAMES/DEEP");
  writer.add_file("GAMES/DEEP/MORE", 0xFC, program_of_lines(5, "DEEP"));
  writer.add_file("SAPLING", 0xFC, program_of_lines(2, "SAP"), ProdosWriter::Storage::sapling);
  writer.add_file("TREE", 0xFC, program_of_lines(700, "TREE"), ProdosWriter::Storage::tree);
  writer.add_file("BIG", 0xFC, program_of_lines(2700, "BIG"));
  writer.add_file("README", 0x04, "NOT A PROGRAM\r");
  return writer.image();
}

struct Format {
  const char* label;
  const char* file_name;
  Bytes image;
  const char* file_system;
  std::vector<Program> programs;
};

std::vector<Format> formats() {
  const Bytes dos = dos_volume();
  const Bytes prodos = prodos_volume(280);
  return {
      {"DOS 3.3 in DOS order", "dos.dsk", dos, "DOS 3.3", dos_programs()},
      {"DOS 3.3 in ProDOS order", "dos.po", dos_to_prodos_order(dos), "DOS 3.3", dos_programs()},
      {"DOS 3.3 in ProDOS order named .dsk", "dos2.dsk", dos_to_prodos_order(dos), "DOS 3.3",
       dos_programs()},
      {"DOS 3.3 in 2IMG", "dos.2mg", two_img(dos, 0), "DOS 3.3", dos_programs()},
      {"DOS 3.3 nibbles", "dos.nib", nibble_image(dos), "DOS 3.3", dos_programs()},
      {"DOS 3.3 nibbles in 2IMG", "dosnib.2mg", two_img(nibble_image(dos), 2), "DOS 3.3",
       dos_programs()},
      {"DOS 3.3 WOZ 1", "dos1.woz", woz_image(dos, 1), "DOS 3.3", dos_programs()},
      {"DOS 3.3 WOZ 2", "dos2.woz", woz_image(dos, 2), "DOS 3.3", dos_programs()},
      {"ProDOS in ProDOS order", "pro.po", prodos, "ProDOS", prodos_programs()},
      {"ProDOS in DOS order", "pro.dsk", prodos_to_dos_order(prodos), "ProDOS", prodos_programs()},
      {"ProDOS in 2IMG", "pro.2mg", two_img(prodos, 1), "ProDOS", prodos_programs()},
      {"ProDOS nibbles", "pro.nib", nibble_image(prodos_to_dos_order(prodos)), "ProDOS",
       prodos_programs()},
      {"ProDOS WOZ 2", "pro.woz", woz_image(prodos_to_dos_order(prodos), 2), "ProDOS",
       prodos_programs()},
      {"ProDOS 800 KB", "big.po", prodos_volume(1600), "ProDOS", prodos_programs()},
  };
}

class EveryFormat : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override { folder_.write(GetParam().file_name, GetParam().image); }
  std::string image() const { return folder_.file(GetParam().file_name); }
  ScratchFolder folder_;
};

TEST_P(EveryFormat, CatalogNamesTheFileSystemAndEveryProgram) {
  const DiskRun run = run_disk({"catalog", image()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_PRED2(contains, run.out, std::string(GetParam().file_system) + " volume ");
  for (const Program& program : GetParam().programs) {
    if (program.apple_name.find('\x07') == std::string::npos) {
      EXPECT_PRED2(contains, run.out, " " + program.apple_name + "\n");
    }
  }
}

TEST_P(EveryFormat, ExtractWritesEachProgramImageExactly) {
  ScratchFolder out;
  const DiskRun run = run_disk({"extract", image(), "-o", out.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected_names;
  for (const Program& program : GetParam().programs) {
    EXPECT_EQ(out.read(program.host_name), program.bytes) << program.apple_name;
    expected_names.push_back(program.host_name);
  }
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(out.names(), expected_names);  // and nothing that is not a program
}

TEST_P(EveryFormat, TranslateAndListGiveTheListingOfTheWholeProgram) {
  ScratchFolder out;
  const DiskRun translated = run_disk({"translate", image(), "-o", out.path()});
  EXPECT_EQ(translated.status, 0) << translated.err;
  for (const Program& program : GetParam().programs) {
    const Bytes listing = out.read(program.host_name + ".axl");
    if (program.bytes.size() <= 32750) {
      EXPECT_EQ(listing, verdanix_listing(program.bytes)) << program.apple_name;
    }
    const DiskRun listed = run_disk({"list", image(), program.host_name});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, listing) << program.apple_name;
  }
}

INSTANTIATE_TEST_SUITE_P(Images, EveryFormat, ::testing::ValuesIn(formats()), [](const auto& info) {
  std::string name = info.param.label;
  for (char& c : name) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
});

}  // namespace
}  // namespace verdanix::testing
