// verdanix-disk on images built by the tests: every container and order, every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/version.h"
#include "disk/cli/host_names.h"
#include "support/disk_run.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

// The base volumes, built once for all the formats that hold them.
const Bytes& dos() {
  static const Bytes image = dos_volume();
  return image;
}

const Bytes& dos32() {
  static const Bytes image = dos32_volume();
  return image;
}

const Bytes& prodos() {
  static const Bytes image = prodos_volume(280);
  return image;
}

// A container and order, with what to build its image from: listing the tests builds no
// image, and a test run in a process of its own builds only the one it reads.
struct Format {
  const char* label;
  const char* file_name;
  const char* file_system;
  Bytes (*make_image)();
  std::vector<Program> (*programs)();
};

std::vector<Format> formats() {
  std::vector<Format> list = {
      {"DOS 3.3 in DOS order", "dos.dsk", "DOS 3.3", [] { return dos(); }, dos_programs},
      {"DOS 3.3 in ProDOS order", "dos.po", "DOS 3.3", [] { return dos_to_prodos_order(dos()); },
       dos_programs},
      {"DOS 3.3 in ProDOS order named .dsk", "dos2.dsk", "DOS 3.3",
       [] { return dos_to_prodos_order(dos()); }, dos_programs},
      {"DOS 3.3 in 2IMG", "dos.2mg", "DOS 3.3", [] { return two_img(dos(), 0); }, dos_programs},
      {"DOS 3.3 nibbles", "dos.nib", "DOS 3.3", [] { return nibble_image(dos()); }, dos_programs},
      {"DOS 3.3 nibbles in 2IMG", "dosnib.2mg", "DOS 3.3",
       [] { return two_img(nibble_image(dos()), 2); }, dos_programs},
      {"DOS 3.3 WOZ 1", "dos1.woz", "DOS 3.3", [] { return woz_image(dos(), 1); }, dos_programs},
      {"DOS 3.3 WOZ 2", "dos2.woz", "DOS 3.3", [] { return woz_image(dos(), 2); }, dos_programs},
      {"DOS 3.2 13-sector", "old.d13", "DOS 3.2", [] { return dos32(); }, dos_programs},
      {"DOS 3.2 nibbles", "old.nib", "DOS 3.2", [] { return nibble_image(dos32()); }, dos_programs},
      {"DOS 3.2 WOZ 1", "old1.woz", "DOS 3.2", [] { return woz_image(dos32(), 1); }, dos_programs},
      {"DOS 3.2 WOZ 2", "old2.woz", "DOS 3.2", [] { return woz_image(dos32(), 2); }, dos_programs},
      {"ProDOS in ProDOS order", "pro.po", "ProDOS", [] { return prodos(); }, prodos_programs},
      {"ProDOS in DOS order", "pro.dsk", "ProDOS", [] { return prodos_to_dos_order(prodos()); },
       prodos_programs},
      {"ProDOS in 2IMG", "pro.2mg", "ProDOS", [] { return two_img(prodos(), 1); }, prodos_programs},
      {"ProDOS nibbles", "pro.nib", "ProDOS",
       [] { return nibble_image(prodos_to_dos_order(prodos())); }, prodos_programs},
      {"ProDOS WOZ 2", "pro.woz", "ProDOS",
       [] { return woz_image(prodos_to_dos_order(prodos()), 2); }, prodos_programs},
      {"ProDOS 800 KB", "big.po", "ProDOS", [] { return prodos_volume(1600); }, prodos_programs},
  };
  list.push_back(
      {"DOS 3.3 gzip", "dos.dsk.gz", "DOS 3.3", [] { return gzip_stored(dos()); }, dos_programs});
  list.push_back({"ProDOS WOZ 2 gzip", "pro.woz.gz", "ProDOS",
                  [] { return gzip_stored(woz_image(prodos_to_dos_order(prodos()), 2)); },
                  prodos_programs});
  return list;
}

// The format's image, built on first use and kept for the other tests of the process.
const Bytes& image_of(const Format& format) {
  static std::map<std::string, Bytes> built;
  const auto [place, added] = built.try_emplace(format.label);
  if (added) {
    place->second = format.make_image();
  }
  return place->second;
}

// Test names show the label.
void PrintTo(const Format& value, std::ostream* out) {
  *out << value.label;
}

class EveryFormat : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override { folder_.write(GetParam().file_name, image_of(GetParam())); }
  std::string image() const { return folder_.file(GetParam().file_name); }
  const std::vector<Program> programs_ = GetParam().programs();
  ScratchFolder folder_;
};

TEST_P(EveryFormat, CatalogNamesTheFileSystemAndEveryProgram) {
  const DiskRun run = run_disk({"catalog", image()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_PRED2(contains, run.out, std::string(GetParam().file_system) + " volume ");
  for (const Program& program : programs_) {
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
  for (const Program& program : programs_) {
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
  for (const Program& program : programs_) {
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

TEST(Extract, PutsNothingOutsideTheFolderWhateverTheNames) {
  Dos33Writer writer;
  const std::vector<std::string> hostile = {"../EVIL",     "..",      ".",    "/ETC/PASSWD",
                                            "CON",         "aux.bas", "A\\B", "X\x01Y\x1B[2J",
                                            "HELLO",       "hello",   "   ",  std::string(30, '/'),
                                            "C:\\WINDOWS", "LPT1 .X", "END."};
  for (const std::string& name : hostile) {
    writer.add({name, 0x02, false, with_length_prefix(program_of_lines(1, "X"))});
  }
  writer.add({std::string("\x01\x02\x2F\x2E\x2E", 5), 0x02, false,
              with_length_prefix(program_of_lines(1, "RAW")), true});
  ScratchFolder parent;
  parent.write("hostile.dsk", writer.image());
  std::filesystem::create_directory(parent.file("out"));
  const DiskRun run = run_disk({"extract", parent.file("hostile.dsk"), "-o", parent.file("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(parent.names(), (std::vector<std::string>{"hostile.dsk", "out"}));
  const std::vector<std::string> written = parent.names("out");
  EXPECT_EQ(written.size(), hostile.size() + 1);  // none lost, none sharing a name
  std::set<std::string> folded;
  for (const std::string& name : written) {
    EXPECT_TRUE(std::filesystem::is_regular_file(parent.file("out/" + name))) << name;
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_TRUE(folded.insert(ascii_lower(name)).second) << name;
    for (char byte : name) {
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F && byte != '/' && byte != '\\' && byte != ':')
          << name;
    }
  }
  EXPECT_EQ(written.front(), "%01%02%2F.%2E");
}

class ExistingFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder_.write("pro.po", prodos_volume(280)); }
  DiskRun extract(const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {"extract", folder_.file("pro.po"), "-o", folder_.path()};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return run_disk(arguments);
  }
  ScratchFolder folder_;
};

TEST_F(ExistingFiles, AnOldProgramIsReplacedAndNoTemporaryFileStays) {
  folder_.write("DEMO",
                Bytes("OLD\0PROGRAM THAT IS LONGER THAN THE NEW ONE", 43) + Bytes(2000, 'X'));
  const DiskRun run = extract({"DEMO"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.read("DEMO"), demo_program());
  EXPECT_EQ(run.out, "DEMO -> " + folder_.file("DEMO") + " (1413 bytes)\n");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"DEMO", "pro.po"}));
}

TEST_F(ExistingFiles, ALinkAtTheNameIsReplacedItselfNeverFollowed) {
  ScratchFolder elsewhere;
  elsewhere.write("VICTIM", "precious");
  std::error_code no_links;
  std::filesystem::create_symlink(elsewhere.file("VICTIM"), folder_.file("DEMO"), no_links);
  if (no_links) {
    GTEST_SKIP() << "no symbolic links here: " << no_links.message();
  }
  std::filesystem::create_symlink(elsewhere.file("MISSING"), folder_.file("SAPLING"));
  const DiskRun run = extract({"DEMO", "SAPLING"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"VICTIM"});
  EXPECT_EQ(elsewhere.read("VICTIM"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(folder_.file("DEMO")));
  EXPECT_EQ(folder_.read("DEMO"), demo_program());
  EXPECT_EQ(folder_.read("SAPLING"), program_of_lines(2, "SAP"));
}

// A disk holding programs A and A.axl: the listing of A would land on the program A.axl.
TEST(OneFolder, ExtractThenTranslateKeepEachOthersFiles) {
  Dos33Writer writer;
  writer.add({"A", 0x02, false, with_length_prefix(program_of_lines(3, "A"))});
  writer.add({"A.axl", 0x02, false, with_length_prefix(program_of_lines(2, "B"))});
  ScratchFolder folder;
  folder.write("two.dsk", writer.image());
  std::filesystem::create_directory(folder.file("out"));
  const std::string out = folder.file("out");
  EXPECT_EQ(run_disk({"extract", folder.file("two.dsk"), "-o", out}).status, 0);
  const DiskRun translated = run_disk({"translate", folder.file("two.dsk"), "-o", out});
  EXPECT_EQ(translated.status, 1);
  EXPECT_PRED2(contains, translated.err,
               ": A: cannot write " + out +
                   "/A.axl: it holds a program image, not a listing; "
                   "kept\n");
  EXPECT_EQ(folder.read("out/A.axl"), program_of_lines(2, "B"));
  EXPECT_EQ(folder.read("out/A.axl.axl"), verdanix_listing(program_of_lines(2, "B")));
  // And the other way round: a listing is never replaced by a program.
  std::filesystem::remove(folder.file("out/A"));
  folder.write("out/A", verdanix_listing(program_of_lines(3, "A")));
  const DiskRun extracted = run_disk({"extract", folder.file("two.dsk"), "-o", out, "A"});
  EXPECT_EQ(extracted.status, 1);
  EXPECT_PRED2(contains, extracted.err, "it holds text (a listing?), not a program image; kept");
  EXPECT_EQ(folder.read("out/A"), verdanix_listing(program_of_lines(3, "A")));
}

TEST_F(ExistingFiles, AFolderOrAReadOnlyFileIsLeftAloneAndTheRestIsWritten) {
  std::filesystem::create_directory(folder_.file("DEMO"));
  folder_.write("SAPLING", "KEEP");
  std::filesystem::permissions(folder_.file("SAPLING"), std::filesystem::perms::owner_read);
  const DiskRun run = extract({"DEMO", "SAPLING", "TREE"});
  EXPECT_EQ(run.status, 1);
  EXPECT_PRED2(contains, run.err,
               ": DEMO: cannot write " + folder_.file("DEMO") + ": access denied");
  EXPECT_PRED2(contains, run.err, ": SAPLING: cannot write ");
  EXPECT_EQ(folder_.read("SAPLING"), "KEEP");
  EXPECT_EQ(folder_.read("TREE"), program_of_lines(700, "TREE"));
}

TEST_F(ExistingFiles, TheImageItselfIsNeverReplaced) {
  // An image named as one of its own programs, extracted into its own folder.
  std::filesystem::rename(folder_.file("pro.po"), folder_.file("DEMO"));
  const Bytes image = folder_.read("DEMO");
  const DiskRun run =
      run_disk({"extract", folder_.file("DEMO"), "-o", folder_.path(), "DEMO", "SAPLING"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.read("DEMO"), image);
  EXPECT_EQ(folder_.read("SAPLING"), program_of_lines(2, "SAP"));
}

TEST(Names, MatchIgnoringCaseAsPathOrAsHostName) {
  ScratchFolder folder;
  folder.write("pro.po", prodos_volume(280));
  const Bytes expected = verdanix_listing(program_of_lines(40));
  for (std::string name :
       {"GAMES/HELLO", "games/hello", "/TESTVOL/GAMES/HELLO", "/games/Hello", "GAMES%2FHELLO"}) {
    const DiskRun run = run_disk({"list", folder.file("pro.po"), name});
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.out, expected) << name;
  }
}

struct UsageCase {
  std::vector<std::string> arguments;
  int status;
  std::string message;
};

TEST(Usage, EachMistakeHasItsStatusAndMessage) {
  ScratchFolder folder;
  folder.write("dos.dsk", dos_volume());
  const std::string image = folder.file("dos.dsk");
  const UsageCase cases[] = {
      {{}, 2, "verdanix-disk: no COMMAND given\n"},
      {{"frob", image}, 2, "verdanix-disk: unknown command 'frob'"},
      {{"catalog"}, 2, "verdanix-disk: no IMAGE given\n"},
      {{"catalog", image, "DEMO"}, 2, "verdanix-disk: catalog takes no NAME\n"},
      {{"list", image}, 2, "verdanix-disk: list takes one NAME\n"},
      {{"list", image, "DEMO", "LOCKED"}, 2, "verdanix-disk: list takes one NAME\n"},
      {{"extract", image, "-o"}, 2, "verdanix-disk: -o needs a folder\n"},
      {{"extract", image, "--json"}, 2, "verdanix-disk: unknown option '--json' for extract\n"},
      {{"extract", image, "-o", folder.file("dos.dsk")}, 2, ": it is a file, not a folder\n"},
      {{"catalog", folder.file("missing.dsk")}, 2, ": cannot open it: no such file or folder\n"},
      {{"list", image, "NOPE"}, 1, image + ": NOPE: no such file on the image\n"},
      {{"list", image, "BINARY"}, 1, image + ": BINARY: not an Applesoft program (type B)\n"},
  };
  for (const UsageCase& usage : cases) {
    const DiskRun run = run_disk(usage.arguments);
    EXPECT_EQ(run.status, usage.status) << run.err;
    EXPECT_PRED2(contains, run.err, usage.message);
    EXPECT_EQ(run.out, "");
  }
}

TEST(Usage, HelpAndVersionGoToStandardOutput) {
  const DiskRun help = run_disk({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: verdanix-disk COMMAND IMAGE", 0), 0u);
  EXPECT_EQ(help.err, "");
  const DiskRun version = run_disk({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "verdanix-disk " + std::string(kVersion) + "\n");
}

TEST(List, SaysWhenVerdanixWouldHaveCutTheProgram) {
  ScratchFolder folder;
  folder.write("pro.po", prodos_volume(280));
  const Bytes big = program_of_lines(3000, "BIG");
  const DiskRun run = run_disk({"list", folder.file("pro.po"), "BIG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "verdanix-disk: " + folder.file("pro.po") +
                         ": BIG: " + std::to_string(big.size()) +
                         " bytes, listed whole; verdanix would read only the first 32750\n");
  // The whole program: verdanix's listing of the first 32,750 bytes, and more lines after.
  const Bytes cut = verdanix_listing(big);
  EXPECT_EQ(run.out.substr(0, cut.rfind("\r\n", cut.size() - 3) + 2),
            cut.substr(0, cut.rfind("\r\n", cut.size() - 3) + 2));
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3000);
}

TEST(List, StopsBeforeALineTooLongAsVerdanixDoes) {
  Bytes program = program_of_lines(1, "FIRST");
  program.resize(program.size() - 2);  // drop the zero link
  Bytes huge(4, '\0');
  huge[0] = 1;  // any link but 0
  huge[2] = 20;
  huge += Bytes(8000, '\xBA') + '\0';  // 8,000 PRINTs on one line
  program += huge + Bytes(2, '\0');
  ProdosWriter writer("LONG", 280);
  writer.add_file("LONGLINE", 0xFC, program);
  ScratchFolder folder;
  folder.write("long.po", writer.image());
  const DiskRun listed = run_disk({"list", folder.file("long.po"), "LONGLINE"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, verdanix_listing(program_of_lines(1, "FIRST")));
  EXPECT_PRED2(contains, listed.err,
               "LONGLINE: line 2 is longer than 32750 characters (failure 15)");
  const DiskRun translated = run_disk({"translate", folder.file("long.po"), "-o", folder.path()});
  EXPECT_EQ(translated.status, 1);
  EXPECT_EQ(folder.read("LONGLINE.axl"), listed.out);
}

TEST(Catalog, ShowsEachFileOnAnAlignedLineAndAsJson) {
  ScratchFolder folder;
  Dos33Writer writer;
  writer.add({"HELLO", 0x02, true, with_length_prefix(program_of_lines(3))});
  writer.add({"TOOL", 0x04, false, Bytes("\x00\x08\x03\x00\x60\x60\x60", 7)});
  writer.add({"Q\"\x01", 0x00, false, "TEXT\r"});
  folder.write("d.dsk", writer.image());
  const DiskRun text = run_disk({"catalog", folder.file("d.dsk")});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "DOS 3.3 volume 254 (140 KB image, DOS order)\n"
            "Free: 522 of 560 sectors\n"
            "Type Flags    Length  Used   Aux Name\n"
            "A    *            41     2       HELLO\n"
            "B                  3     2 $0800 TOOL\n"
            "T                256     2       Q\"%01\n");
  const DiskRun json = run_disk({"catalog", "--json", folder.file("d.dsk")});
  EXPECT_EQ(json.status, 0);
  EXPECT_PRED2(contains, json.out,
               "{\"name\": \"HELLO\", \"host_name\": \"HELLO\", \"type\": \"A\", \"type_code\": 2, "
               "\"locked\": true, \"access\": \"*\", \"length\": 41, \"used\": 2, "
               "\"applesoft\": true, \"problem\": null, \"aux\": null, \"created\": null, "
               "\"modified\": null, \"report\": {\"lines\": 3, \"bytes_after_end\": 0, "
               "\"links_hold\": true, \"out_of_order\": false, \"above_63999\": false, "
               "\"long_lines\": 0, \"verdanix_cuts\": false}}");
  EXPECT_PRED2(contains, json.out, "{\"name\": \"Q\\\"\\u0001\", \"host_name\": \"Q%22%01\"");
  EXPECT_PRED2(contains, json.out,
               "\"file_system\": \"DOS 3.3\", \"volume\": \"254\", \"free\": 522");
}

// ProDOS keeps each file's aux type and its creation and modification dates (years 0 to
// 39 are 2000 to 2039); DOS 3.3 a binary file's load address in its first sector.
TEST(Catalog, ShowsProdosDatesAndAuxTypes) {
  ProdosWriter writer("DATES", 280);
  writer.add_file("OLD", 0xFC, program_of_lines(1));
  writer.add_file("NEW", 0x06, Bytes(10, '\x60'));
  std::uint8_t* old_entry = writer.block(2) + 4 + 0x27;
  std::uint8_t* new_entry = old_entry + 0x27;
  const auto set_date = [](std::uint8_t* at, int year, int month, int day, int hour, int minute) {
    const int date = (year << 9) | (month << 5) | day;
    at[0] = static_cast<std::uint8_t>(date & 0xFF);
    at[1] = static_cast<std::uint8_t>(date >> 8);
    at[2] = static_cast<std::uint8_t>(minute);
    at[3] = static_cast<std::uint8_t>(hour);
  };
  set_date(old_entry + 0x18, 86, 9, 17, 8, 5);     // created 1986-09-17 08:05
  set_date(old_entry + 0x21, 99, 12, 31, 23, 59);  // modified 1999-12-31 23:59
  set_date(new_entry + 0x21, 26, 12, 25, 13, 30);  // modified 2026-12-25 13:30
  new_entry[0x1F] = 0x00;
  new_entry[0x20] = 0x20;  // aux type $2000: the load address
  ScratchFolder folder;
  folder.write("dates.po", writer.image());
  const DiskRun text = run_disk({"catalog", folder.file("dates.po")});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_PRED2(contains, text.out,
               "Type Flags    Length  Used   Aux Modified         Created          Name\n"
               "BAS  DNB-WR       15     1 $0801 1999-12-31 23:59 1986-09-17 08:05 OLD\n"
               "BIN  DNB-WR       10     1 $2000 2026-12-25 13:30 -                NEW\n");
  const DiskRun json = run_disk({"catalog", "--json", folder.file("dates.po")});
  EXPECT_PRED2(contains, json.out,
               "\"aux\": 2049, \"created\": \"1986-09-17T08:05\", \"modified\": "
               "\"1999-12-31T23:59\", \"report\": {\"lines\": 1, ");
  EXPECT_PRED2(contains, json.out,
               "\"aux\": 8192, \"created\": null, \"modified\": \"2026-12-25T13:30\", "
               "\"report\": null}");
}

}  // namespace
}  // namespace verdanix::doubles
