// verdanix-disk's command line as people type it: commands and options in any order,
// several images, names as -n or as 1.0 took them, patterns, folders made, and exit
// statuses a script can trust.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "common/wildcard.h"
#include "disk/cli/arguments.h"
#include "disk/cli/disk_program.h"
#include "platform/host_file_system.h"
#include "support/disk_check.h"
#include "support/disk_run.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("dos.dsk", dos_volume());
    folder_.write("pro.po", prodos_volume(280));
    folder_.write("plain.txt", "not a folder");
    Dos33Writer writer;
    writer.add({"INTEGER", 0x01, false, Bytes("\x02\x00\x00\x00", 4)});
    writer.add({"TOOL", 0x04, false, Bytes("\x00\x08\x01\x00\x60", 5)});
    writer.add({"TOOL2", 0x04, false, Bytes("\x00\x08\x01\x00\x60", 5)});
    folder_.write("none.dsk", writer.image());
  }
  std::string file(const std::string& name) const { return folder_.file(name); }
  // damaged.dsk: GOOD, and BAD with its track/sector list off the disk.
  void write_damaged_disk() const {
    Dos33Writer writer;
    writer.add({"GOOD", 0x02, false, with_length_prefix(program_of_lines(2))});
    writer.add({"BAD", 0x02, false, with_length_prefix(program_of_lines(2))});
    writer.catalog_entry(1)[0] = 40;
    folder_.write("damaged.dsk", writer.image());
  }

  ScratchFolder folder_;
};

struct Invocation {
  std::vector<std::string> words;  ///< {dos}, {pro}, {none}, {out}, {file} stand for paths
  int status;
  std::string out;  ///< the first line of standard output, "" for none
  std::string err;  ///< the first line of standard error (a part of it), "" for none
};

TEST_F(CommandLine, EachInvocationHasItsStatusAndFirstLines) {
  const Invocation invocations[] = {
      {{"--json", "catalog", "{dos}"}, 0, "{\"image\": \"{dos}\", \"container\": \"140 KB", ""},
      {{"catalog", "{dos}", "{pro}"}, 0, "==> {dos} <==", ""},
      {{"-h"}, 0, "Usage: verdanix-disk COMMAND IMAGE... [OPTION...]", ""},
      {{"extract", "-o", "{out}", "{dos}", "-n", "dem*"}, 0, "DEMO -> {out}/DEMO (1413 bytes)", ""},
      {{"extract", "{dos}", "DEMO", "-o", "{out}"},
       0,
       "DEMO -> {out}/DEMO (1413 bytes)",
       "verdanix-disk: 'DEMO' taken as a program name: no file here has that name (-n DEMO says "
       "so)"},
      {{"translate", "{dos}", "EAMON_2.po", "-o", "{out}"},
       2,
       "DEMO -> {out}/dos.dsk/DEMO.axl",
       "verdanix-disk: EAMON_2.po: cannot open it: no such file"},
      {{"list", "{pro}", "hello"},
       1,
       "",
       "verdanix-disk: {pro}: hello: no such file on the image (did you mean GAMES/HELLO?)"},
      {{"list", "{pro}", "games/h?llo"}, 0, "==> GAMES/HELLO <==", ""},
      {{"list", "{pro}", "-n", "SAPLING", "--lf"}, 0, " 10  PRINT \"SAP\"", ""},
      {{"translate", "{dos}", "-o", "{out}/made/here", "-n", "LOCKED"},
       0,
       "LOCKED -> {out}/made/here/LOCKED.axl (2 lines)",
       ""},
      {{"extract", "{dos}", "-o", "{file}"},
       2,
       "",
       "verdanix-disk: {file}: it is a file, not a folder"},
      {{"extract", "{none}", "-o", "{out}"}, 0, "INTEGER -> {out}/INTEGER (2 bytes)", ""},
      {{"list", "{dos}"}, 2, "", "verdanix-disk: list takes one NAME"},
      {{"catalog", "{dos}", "--lf"}, 2, "", "verdanix-disk: unknown option '--lf' for catalog"},
      {{"extract", "{dos}", "-n"}, 2, "", "verdanix-disk: -n needs a NAME"},
      // The GNU forms: the value in the option's word.
      {{"extract", "{dos}", "-o{out}", "--name=DEMO"}, 0, "DEMO -> {out}/DEMO (1413 bytes)", ""},
      {{"extract", "{dos}", "-o={out}", "-nDEMO"}, 0, "DEMO -> {out}/DEMO (1413 bytes)", ""},
      {{"new", "{out}/v.dsk", "--dos33", "--volume=9"}, 0, "", ""},
      {{"extract", "{dos}", "--name="}, 2, "", "verdanix-disk: --name needs a NAME"},
      {{"catalog", "{dos}", "--json=yes"}, 2, "", "verdanix-disk: --json takes no value"},
      {{"translate", "{dos}", "-o{out}", "-n", "CON"}, 0, "CON -> {out}/%43ON.axl (1 line)", ""},
  };
  for (const Invocation& invocation : invocations) {
    ScratchFolder out;
    const auto place = [&](std::string text) {
      for (const auto& [key, path] : {std::pair<std::string, std::string>{"{dos}", file("dos.dsk")},
                                      {"{pro}", file("pro.po")},
                                      {"{none}", file("none.dsk")},
                                      {"{file}", file("plain.txt")},
                                      {"{out}", out.path()}}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
          text.replace(at, key.size(), path);
        }
      }
      return text;
    };
    std::vector<std::string> words;
    for (const std::string& word : invocation.words) {
      words.push_back(place(word));
    }
    const DiskRun run = run_disk(words);
    SCOPED_TRACE(words.empty() ? "" : words[0] + " ... " + words.back());
    EXPECT_EQ(run.status, invocation.status) << run.err;
    EXPECT_EQ(first_line(run.out).substr(0, place(invocation.out).size()), place(invocation.out));
    EXPECT_PRED2(contains, first_line(run.err), place(invocation.err));
  }
}

TEST_F(CommandLine, AListOfSeveralProgramsHeadsEachWithItsName) {
  const DiskRun run = run_disk({"list", file("pro.po"), "games/*"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string hello = verdanix_listing(program_of_lines(40));
  const std::string more = verdanix_listing(program_of_lines(5, "DEEP"));
  EXPECT_EQ(run.out, "==> GAMES/HELLO <==\n" + hello + "\n==> GAMES/DEEP/MORE <==\n" + more);
  const DiskRun plain = run_disk({"list", file("pro.po"), "GAMES/HELLO", "--lf"});
  EXPECT_EQ(plain.out.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 40);
}

TEST_F(CommandLine, ADamagedEntryIsReportedButTheCatalogSucceeds) {
  write_damaged_disk();
  const DiskRun catalog = run_disk({"catalog", file("damaged.dsk")});
  EXPECT_EQ(catalog.status, 0);
  EXPECT_PRED2(contains, catalog.err, ": BAD: its track/sector list points off the disk");
  const DiskRun extract = run_disk({"extract", file("damaged.dsk"), "-o", folder_.path()});
  EXPECT_EQ(extract.status, 1);
  EXPECT_EQ(folder_.read("GOOD"), program_of_lines(2));
}

// The summary counts every problem told: a damaged entry, a disk that cannot be read, a
// file that is no disk image, one line each.
TEST_F(CommandLine, TheSummaryCountsEveryProblemTold) {
  Dos33Writer writer;
  writer.add({"BAD", 0x02, false, with_length_prefix(program_of_lines(2))});
  writer.catalog_entry(0)[0] = 40;  // its track/sector list off the disk
  folder_.write("damaged.dsk", writer.image());
  folder_.write("short.dsk", Bytes(1000, '\0'));
  const DiskRun run = run_disk(
      {"catalog", file("damaged.dsk"), file("short.dsk"), file("plain.txt"), file("pro.po")});
  EXPECT_EQ(run.status, 2);
  const auto told = std::count(run.err.begin(), run.err.end(), '\n') - 1;
  EXPECT_EQ(told, 3) << run.err;
  EXPECT_PRED2(contains, run.err, "verdanix-disk: 2 disk images, 3 problems\n");
}

// --quiet keeps the problems and the summary; the routine notes and the line per file
// written go. --verbose also names each folder passed by.
TEST_F(CommandLine, QuietLeavesOnlyProblemsAndTheSummary) {
  write_damaged_disk();
  std::filesystem::create_directory(file(".git"));
  folder_.write(".git/hidden.dsk", dos_volume());
  ScratchFolder out;
  const DiskRun quiet = run_disk({"translate", folder_.path(), "-o", out.path(), "--quiet"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  const std::string name = std::filesystem::path(folder_.path()).filename().string();
  EXPECT_EQ(quiet.err,
            "verdanix-disk: " + name +
                "/damaged.dsk: BAD: its track/sector list points off the disk (track 40, "
                "sector 2); not read\n"
                "verdanix-disk: " +
                name +
                "/plain.txt: passed over: 12 bytes: not a disk image this program "
                "reads (140 KB, 13-sector 113.75 KB, whole 512-byte blocks up to 32 "
                "MB, 2IMG, nibble, WOZ or gzip)\n"
                "verdanix-disk: 4 disk images, 15 programs, 14 files written, "
                "1 problem, 1 file passed over (each named above)\n");
  ScratchFolder again;
  const DiskRun plain = run_disk({"translate", folder_.path(), "-o", again.path()});
  EXPECT_PRED2(contains, plain.err,
               "none.dsk: INTEGER: a zero length byte ends the program: the 2 bytes from it on "
               "are in no listing\n");
  EXPECT_PRED2(contains, plain.out, "GOOD -> ");
  EXPECT_EQ(plain.err.find(".git"), std::string::npos);
  const DiskRun verbose = run_disk({"catalog", folder_.path(), "-v"});
  EXPECT_PRED2(contains, verbose.err, name + "/.git: a hidden folder, not read\n");
}

// find prints the place of each file a name or pattern matches, in whatever directory,
// on every disk of a folder; none found is status 1, as grep has it.
TEST_F(CommandLine, FindNamesEachMatchingFileByItsPlace) {
  const std::string name = std::filesystem::path(folder_.path()).filename().string();
  const DiskRun run = run_disk({"find", folder_.path(), "-n", "hello", "--name=T*", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Files of every type are found, not only programs.
  EXPECT_EQ(run.out, name + "/dos.dsk/TRAILING\n" + name + "/none.dsk/TOOL\n" + name +
                         "/none.dsk/TOOL2\n" + name + "/pro.po/GAMES/HELLO\n" + name +
                         "/pro.po/TREE\n");
  const DiskRun json = run_disk({"find", file("pro.po"), "-n", "games/*", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  const std::string pro = file("pro.po");
  EXPECT_EQ(json.out, "{\"found\": [\n  {\"place\": \"" + pro +
                          "/GAMES/HELLO\", \"type\": \"BAS\", \"length\": 522},\n  {\"place\": \"" +
                          pro +
                          "/GAMES/DEEP/MORE\", \"type\": \"BAS\", \"length\": 62}\n],\n"
                          "\"passed_over\": []}\n");
  const DiskRun none = run_disk({"find", file("pro.po"), "-n", "NOPE"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_PRED2(contains, none.err, "verdanix-disk: NOPE: no such file on any image\n");
  EXPECT_EQ(run_disk({"find", file("pro.po")}).status, 2);  // no -n
}

// Where the shell leaves patterns to the program (cmd.exe), an IMAGE with * or ? stands
// for the files it matches; a name that exists as written is never expanded.
TEST_F(CommandLine, AnImagePatternTheShellLeftIsMatchedByTheProgram) {
  // Where the host allows * in a name (not Windows), a file so named is read as it is.
  folder_.write("odd*.dsk", dos_volume());
  const bool literal = std::filesystem::exists(file("odd*.dsk"));
  std::vector<std::string> asked;
  const auto expand = [&](const std::string& pattern) {
    asked.push_back(pattern);
    return std::vector<std::string>{file("dos.dsk"), file("pro.po")};
  };
  std::string out;
  std::string err;
  StringStream out_stream(out);
  StringStream err_stream(err);
  const std::unique_ptr<FileSystem> files = open_host_file_system();
  disk::DiskProgramServices services{*files, out_stream, err_stream};
  services.expand_pattern = expand;
  std::vector<std::string> words{"catalog", folder_.path() + "/*.x", "-q"};
  if (literal) {
    words.push_back(file("odd*.dsk"));
  }
  const int status = disk::run_disk_program(words, services);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(asked, std::vector<std::string>{folder_.path() + "/*.x"});
  EXPECT_PRED2(contains, out, "==> " + file("dos.dsk") + " <==");
  EXPECT_PRED2(contains, out, "==> " + file("pro.po") + " <==");
  if (literal) {
    EXPECT_PRED2(contains, out, "==> " + file("odd*.dsk") + " <==");
  }
}

TEST_F(CommandLine, SeveralImagesAreEachDoneAndTheWorstStatusIsTheRunsStatus) {
  ScratchFolder out;
  const DiskRun run =
      run_disk({"translate", file("dos.dsk"), file("plain.txt"), file("pro.po"), "-o", out.path(),
                "-n", "SAPLING", "-n", "LOCKED", "-n", "NOWHERE"});
  EXPECT_EQ(run.status, 2);  // plain.txt is no disk image
  EXPECT_PRED2(contains, run.err, "plain.txt: 12 bytes: not a disk image");
  EXPECT_PRED2(contains, run.err, "verdanix-disk: NOWHERE: no such file on any image\n");
  // The summary comes last and counts the missing name among the problems.
  EXPECT_PRED2(contains, run.err, "files written, 2 problems\n");
  EXPECT_EQ(run.err.find("SAPLING"), std::string::npos);  // on one of the images
  // Each IMAGE's outputs in a folder of its own, named for it.
  EXPECT_EQ(out.names(), (std::vector<std::string>{"dos.dsk", "pro.po"}));
  EXPECT_EQ(out.names("dos.dsk"), std::vector<std::string>{"LOCKED.axl"});
  EXPECT_EQ(out.names("pro.po"), std::vector<std::string>{"SAPLING.axl"});
}

// Every file as stored, named with its ProDOS type and aux type as the archive tools write
// them; DOS 3.3's own headers (a program's length, a binary file's address and length) are
// taken off, the address kept as the aux type.
TEST_F(CommandLine, ExtractAllWritesEveryFileWithItsTypeInItsName) {
  Dos33Writer writer;
  writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(2))});
  writer.add({"TOOL", 0x04, false, Bytes("\x00\x20\x03\x00\x60\xEA\x60", 7)});
  writer.add({"OLD", 0x01, false, Bytes("\x03\x00\x01\x02\x03", 5)});
  writer.add({"NOTES", 0x00, false, "\xC8\xC9\x8D\xD9\xCF"});
  folder_.write("all.dsk", writer.image());
  ScratchFolder out;
  const DiskRun run = run_disk({"extract", "--all", "--text", file("all.dsk"), "-o", out.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(out.names(), (std::vector<std::string>{"HELLO#fc0801", "NOTES#040000", "NOTES.txt",
                                                   "OLD#fa0000", "TOOL#062000"}));
  EXPECT_EQ(out.read("HELLO#fc0801"), program_of_lines(2));
  EXPECT_EQ(out.read("TOOL#062000"), Bytes("\x60\xEA\x60", 3));
  EXPECT_EQ(out.read("OLD#fa0000"), Bytes("\x01\x02\x03", 3));
  EXPECT_EQ(out.read("NOTES#040000").substr(0, 5), "\xC8\xC9\x8D\xD9\xCF");
  EXPECT_EQ(out.read("NOTES#040000").size(), 256u);  // a text file is its whole sectors
  EXPECT_EQ(out.read("NOTES.txt").substr(0, 5), "HI\nYO");
  // ProDOS files keep their own type and aux type.
  const DiskRun prodos =
      run_disk({"extract", file("pro.po"), "-o", out.path(), "--all", "-n", "README"});
  EXPECT_EQ(prodos.status, 0) << prodos.err;
  EXPECT_PRED2(contains, prodos.out, "README -> " + out.path() + "/README#04");
}

TEST(NamePattern, StarAndQuestionMarkMatchIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"MAIN*", "main.menu", true},
      {"MAIN*", "MAI", false},
      {"ST?RT", "START", true},
      {"ST?RT", "STRT", false},
      {"*", "", true},
      {"*.BAS", "A.B.BAS", true},
      {"*O", "HELLO", true},
      {"*O", "HELLOX", false},
      {"H*L?O", "h*Lllo", true},
      {"A*B*C", "AXXBYYC", true},
      {"A*B*C", "AXXBYY", false},
      {"?", "", false},
      {"GAMES/*", "GAMES/HELLO", true},
      {"HELLO", "hello", true},
      {"**", "X", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

// After the first IMAGE, a word that names nothing here is a program name (as 1.0 took
// it) unless it looks like a path the user typed: then it stays an IMAGE, told missing.
TEST(PositionalWords, APathThatIsNotThereStaysAnImage) {
  struct Case {
    const char* word;
    bool image;
  };
  const Case cases[] = {
      {"EAMON_2.po", true}, {"games.SHK", true}, {"disks/", true},       {"./STARTUP", true},
      {"/tmp/x", true},     {"here/GAME", true}, {"GAMES/HELLO", false}, {"STARTUP", false},
      {"MAIN.PGM", false},  {"there", true},  // named by the host
  };
  const auto names_host_entry = [](const std::string& path) {
    return path == "here" || path == "there";
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<std::string> notes;
    const auto request =
        disk::parse_arguments({"translate", "a.dsk", c.word}, names_host_entry, error, notes);
    ASSERT_TRUE(request) << error;
    EXPECT_EQ(request->images.size(), c.image ? 2U : 1U) << c.word;
    EXPECT_EQ(notes.empty(), c.image) << c.word;
  }
}

// A blank disk reads back as the file system it is: no file, every block or sector free
// but the file system's own, as an independent count of its map shows.
TEST_F(CommandLine, NewMakesBlankDisksAndNeverReplacesAFile) {
  const DiskRun dos = run_disk({"new", file("blank.dsk"), "--dos33", "--volume", "7"});
  EXPECT_EQ(dos.status, 0) << dos.err;
  EXPECT_EQ(dos.out, file("blank.dsk") + ": a blank DOS 3.3 disk, volume 7 (140 KB, DOS order)\n");
  const Bytes dos_disk = folder_.read("blank.dsk");
  ASSERT_EQ(dos_disk.size(), 143360u);
  int free_sectors = 0;
  for (int track = 0; track < 35; ++track) {
    const std::size_t at = 17 * 16 * 256 + 0x38 + static_cast<std::size_t>(track) * 4;
    free_sectors += std::popcount(static_cast<std::uint8_t>(dos_disk[at])) +
                    std::popcount(static_cast<std::uint8_t>(dos_disk[at + 1]));
  }
  EXPECT_EQ(free_sectors, 560 - 2 * 16);  // all but track 0 and the catalog's track 17
  EXPECT_EQ(first_line(run_disk({"catalog", file("blank.dsk")}).out),
            "DOS 3.3 volume 7 (140 KB image, DOS order)");
  EXPECT_PRED2(contains, run_disk({"catalog", file("blank.dsk")}).out,
               "Free: 528 of 560 sectors\nType Flags    Length  Used   Aux Name\n");

  const DiskRun prodos = run_disk({"new", file("blank.po"), "--prodos", "work.disk"});
  EXPECT_EQ(prodos.status, 0) << prodos.err;
  const DiskRun catalog = run_disk({"catalog", file("blank.po")});
  EXPECT_EQ(first_line(catalog.out), "ProDOS volume /WORK.DISK (140 KB image, ProDOS order)");
  EXPECT_PRED2(contains, catalog.out, "Free: 273 of 280 blocks\n");
  EXPECT_EQ(std::count(catalog.out.begin(), catalog.out.end(), '\n'), 3);  // no file

  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"new", file("dos.dsk"), "--dos33"},
        std::vector<std::string>{"new", file("x.po"), "--prodos", "1ABC"},
        std::vector<std::string>{"new", file("x.po"), "--prodos", "SIXTEEN.LETTERS1"},
        std::vector<std::string>{"new", file("x.dsk"), "--dos33", "--volume", "255"},
        std::vector<std::string>{"new", file("x.dsk")}}) {
    const Bytes before = folder_.read("dos.dsk");
    EXPECT_EQ(run_disk(refused).status, 2) << refused[1];
    EXPECT_EQ(folder_.read("dos.dsk"), before);
  }
  EXPECT_FALSE(std::filesystem::exists(file("x.po")) || std::filesystem::exists(file("x.dsk")));
}

// The name says what is written: its order, a 2IMG header or gzip around it, each read
// back as what it says; a name of a kind that is not written leaves nothing.
TEST_F(CommandLine, NewWritesWhatItsNameSays) {
  struct Case {
    const char* name;
    bool prodos;
    const char* container;  ///< as the catalog's first line tells it
  };
  const Case cases[] = {
      {"a.dsk", false, "140 KB image, DOS order"},
      {"a.do", false, "140 KB image, DOS order"},
      {"a.po", false, "140 KB image, ProDOS order"},
      {"a.2mg", false, "2IMG, DOS order"},
      {"a.po.gz", false, "gzip, 140 KB image, ProDOS order"},
      {"a", false, "140 KB image, DOS order"},
      {"b.po", true, "140 KB image, ProDOS order"},
      {"b.DO", true, "140 KB image, DOS order"},
      {"b.2mg", true, "2IMG, ProDOS order"},
      {"b.2mg.gz", true, "gzip, 2IMG, ProDOS order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskRun made =
        run_disk(c.prodos ? std::vector<std::string>{"new", file(c.name), "--prodos", "NEW"}
                          : std::vector<std::string>{"new", file(c.name), "--dos33"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(first_line(run_disk({"catalog", file(c.name)}).out),
              std::string(c.prodos ? "ProDOS volume /NEW (" : "DOS 3.3 volume 254 (") +
                  c.container + ")");
  }
  // The 2IMG header by the public format: its format, flags, blocks and data offset.
  const Bytes two_img = folder_.read("a.2mg");
  ASSERT_EQ(two_img.size(), 64u + 143360u);
  EXPECT_EQ(two_img.substr(0, 4), "2IMG");
  EXPECT_EQ(two_img.substr(8, 24),
            std::string("\x40\0\1\0\0\0\0\0\xFE\x01\0\0\0\0\0\0\x40\0\0\0\0\x30\x02\0", 24));
  EXPECT_EQ(folder_.read("b.2mg").substr(12, 12), std::string("\1\0\0\0\0\0\0\0\x18\x01\0\0", 12));
  // The same disk in either order.
  const Bytes dos = folder_.read("a.dsk");
  const Bytes in_prodos_order = folder_.read("a.po");
  EXPECT_EQ(in_prodos_order, dos_to_prodos_order(dos));

  for (const char* refused : {"x.woz", "y.nib", "z.d13", "w.bak", "v.woz.gz"}) {
    EXPECT_EQ(run_disk({"new", file(refused), "--dos33"}).status, 2) << refused;
    EXPECT_FALSE(std::filesystem::exists(file(refused))) << refused;
  }
  EXPECT_PRED2(contains, run_disk({"new", file("x.woz"), "--dos33"}).err,
               "a .woz image is not one this program writes");
}

// A made master of each file system: marked boot code, and (ProDOS) system files of made
// bytes. The new disk takes DOS 3.3's tracks 0 to 2, or ProDOS's blocks 0 and 1 and its
// files PRODOS and BASIC.SYSTEM; a master that cannot boot is refused with the reason.
TEST_F(CommandLine, NewBootsFromAMaster) {
  Dos33Writer dos_master;
  for (int track = 0; track <= 2; ++track) {
    for (int sector = 0; sector < 16; ++sector) {
      std::fill_n(dos_master.sector(track, sector), 256,
                  static_cast<std::uint8_t>(track * 16 + sector));
    }
  }
  dos_master.sector(0, 0)[0] = 0x01;  // the boot sector's count of sectors to load
  folder_.write("master.dsk", dos_master.image());
  ProdosWriter prodos_master("MASTER", 280);
  const Bytes system(17000, '\x4C');
  const Bytes basic(10240, '\x20');
  prodos_master.add_file("PRODOS", 0xFF, system);
  prodos_master.add_file("BASIC.SYSTEM", 0xFF, basic);
  prodos_master.add_file("OTHER", 0x06, Bytes("not taken"));
  std::fill_n(prodos_master.block(0), 1024, std::uint8_t{0xA9});
  prodos_master.block(0)[0] = 0x01;
  folder_.write("master.po", prodos_master.image());

  const DiskRun dos =
      run_disk({"new", file("boot.dsk"), "--dos33", "--boot-from", file("master.dsk")});
  ASSERT_EQ(dos.status, 0) << dos.err;
  EXPECT_EQ(folder_.read("boot.dsk").substr(0, 3 * 4096), dos_master.image().substr(0, 3 * 4096));
  EXPECT_PRED2(contains, run_disk({"catalog", file("boot.dsk")}).out, "Free: 496 of 560 sectors\n");
  folder_.write("hello.txt", "10 PRINT \"HI\"\n");
  ASSERT_EQ(run_disk({"put", file("boot.dsk"), file("hello.txt"), "--as", "HELLO"}).status, 0);
  EXPECT_EQ(folder_.read("boot.dsk").substr(0, 3 * 4096), dos_master.image().substr(0, 3 * 4096));

  const DiskRun prodos =
      run_disk({"new", file("boot.po"), "--prodos", "BOOT", "--boot-from", file("master.po")});
  ASSERT_EQ(prodos.status, 0) << prodos.err;
  EXPECT_EQ(folder_.read("boot.po").substr(0, 1024), prodos_master.image().substr(0, 1024));
  const std::string catalog = run_disk({"catalog", file("boot.po")}).out;
  EXPECT_PRED2(contains, catalog, "PRODOS\n");
  EXPECT_PRED2(contains, catalog, "BASIC.SYSTEM\n");
  EXPECT_FALSE(contains(catalog, "OTHER"));
  ScratchFolder out;
  ASSERT_EQ(run_disk({"extract", "--all", file("boot.po"), "-o", out.path()}).status, 0);
  // Each with the master's own type and aux type.
  ASSERT_EQ(out.names(), (std::vector<std::string>{"BASIC.SYSTEM#ff0801", "PRODOS#ff0801"}));
  EXPECT_EQ(out.read("PRODOS#ff0801"), system);
  EXPECT_EQ(out.read("BASIC.SYSTEM#ff0801"), basic);

  struct Refusal {
    std::vector<std::string> words;
    const char* why;
  };
  const Refusal refusals[] = {
      {{"new", file("x.dsk"), "--dos33", "--boot-from", file("dos.dsk")}, "no DOS 3.3 boot sector"},
      {{"new", file("x.dsk"), "--dos33", "--boot-from", file("master.po")},
       "a ProDOS disk, not DOS 3.3"},
      {{"new", file("x.po"), "--prodos", "X", "--boot-from", file("pro.po")},
       "no ProDOS boot loader"},
      {{"new", file("x.po"), "--prodos", "X", "--boot-from", file("plain.txt")},
       "not a disk image"},
      {{"new", file("x.po"), "--prodos", "X", "--boot-from", file("missing.po")}, "cannot open it"},
  };
  for (const Refusal& refusal : refusals) {
    const DiskRun run = run_disk(refusal.words);
    EXPECT_EQ(run.status, 2) << refusal.why;
    EXPECT_PRED2(contains, run.err, refusal.why);
    EXPECT_FALSE(std::filesystem::exists(refusal.words[1])) << refusal.why;
  }
}

// A program of 65,536 bytes fits a ProDOS file but not the two-byte length of a DOS 3.3
// one: refused for what it is, the image as it was; one byte less goes on.
TEST_F(CommandLine, PutTellsWhyAProgramIsTooLongForDos) {
  ASSERT_EQ(run_disk({"new", file("long.dsk"), "--dos33"}).status, 0);
  ASSERT_EQ(run_disk({"new", file("long.po"), "--prodos", "LONG"}).status, 0);
  Bytes program = program_of_lines(2);
  program.resize(65536, '\xEA');  // machine code after the program's end
  folder_.write("BIG", program);
  const Bytes before = folder_.read("long.dsk");
  const DiskRun dos = run_disk({"put", file("long.dsk"), file("BIG")});
  EXPECT_EQ(dos.status, 1);
  EXPECT_PRED2(contains, dos.err,
               "65536 bytes: a DOS 3.3 program's two-byte length holds at most 65535");
  EXPECT_EQ(folder_.read("long.dsk"), before);
  EXPECT_EQ(run_disk({"put", file("long.po"), file("BIG")}).status, 0);
  program.resize(65535);
  folder_.write("BIG", program);
  EXPECT_EQ(run_disk({"put", file("long.dsk"), file("BIG")}).status, 0);
}

// The free space a disk's map shows must be what no file uses: counted apart from the
// reader, from the map's own bits and the catalog's sizes.
int free_in_map(const Bytes& disk, bool prodos) {
  int free = 0;
  if (prodos) {
    const std::size_t bitmap = 6 * 512;  // block 6 of a ProDOS-order volume
    for (int block = 0; block < 280; ++block) {
      free += (static_cast<std::uint8_t>(disk[bitmap + static_cast<std::size_t>(block) / 8]) >>
               (7 - block % 8)) &
              1;
    }
    return free;
  }
  for (int track = 0; track < 35; ++track) {
    const std::size_t at = 17 * 16 * 256 + 0x38 + static_cast<std::size_t>(track) * 4;
    free += std::popcount(static_cast<std::uint8_t>(disk[at])) +
            std::popcount(static_cast<std::uint8_t>(disk[at + 1]));
  }
  return free;
}

int used_by_files(const std::string& catalog) {
  int used = 0;
  for (std::size_t line = catalog.find('\n', catalog.find("Name\n")) + 1; line < catalog.size();
       line = catalog.find('\n', line) + 1) {
    used += std::stoi(catalog.substr(line + 20, 6));  // the Used column
  }
  return used;
}

// A 2IMG file as the tools write them: its header, the disk, then a comment and a creator's
// chunk, both named in the header.
Bytes two_img_with_chunks(const Bytes& disk, int format) {
  const Bytes comment = "Saved for the tests\r";
  const Bytes creator(
      "\x01\x02\x00\xFF"
      "creator's own",
      17);
  Bytes file = two_img(disk, format) + comment + creator;
  const auto field = [&](std::size_t at, std::size_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  field(32, 64 + disk.size());
  field(36, comment.size());
  field(40, 64 + disk.size() + comment.size());
  field(44, creator.size());
  return file;
}

// An image put writes, made from the blank disk new makes.
struct PutImage {
  const char* name;
  bool prodos;
  int two_img_format;  ///< -1 for a raw image
  bool other_order;    ///< the disk stored in the order its file system does not use
};

TEST_F(CommandLine, PutWritesProgramsOntoBothFileSystemsAndKeepsTheirMapsTrue) {
  folder_.write("HELLO.BAS", program_of_lines(3, "HI"));
  folder_.write("typed.txt", "10 PRINT \"TYPED\"\n20 GOTO 10\n");
  folder_.write("BIG.BAS", program_of_lines(2500, "BIG"));  // more than one list's 122 sectors
  folder_.write("other.bas", program_of_lines(30, "OTHER"));
  const PutImage images[] = {
      {"new.dsk", false, -1, false},     {"new.po", true, -1, false},
      {"dos.2mg", false, 0, false},      {"pro.2mg", true, 1, false},
      {"dos-in-po.2mg", false, 1, true}, {"pro-in-do.2mg", true, 0, true},
  };
  for (const PutImage& image : images) {
    const std::string name = image.name;
    const std::string disk = file(name);
    const bool prodos = image.prodos;
    SCOPED_TRACE(name);
    const std::string blank = file(prodos ? "blank.po" : "blank.dsk");
    std::filesystem::remove(blank);
    ASSERT_EQ(run_disk(prodos ? std::vector<std::string>{"new", blank, "--prodos", "PUT"}
                              : std::vector<std::string>{"new", blank, "--dos33"})
                  .status,
              0);
    const Bytes natural = folder_.read(prodos ? "blank.po" : "blank.dsk");
    const Bytes stored = !image.other_order ? natural
                         : prodos           ? prodos_to_dos_order(natural)
                                            : dos_to_prodos_order(natural);
    const bool raw = image.two_img_format < 0;
    const Bytes made = raw ? stored : two_img_with_chunks(stored, image.two_img_format);
    folder_.write(name, made);
    const std::size_t data_at = raw ? 0 : 64;
    // The disk in the order the free count reads it; and all but the disk as it was made.
    const auto disk_of = [&](const Bytes& file_bytes) {
      const Bytes data = file_bytes.substr(data_at, kFloppyBytes);
      return !image.other_order ? data
             : prodos           ? dos_to_prodos_order(data)
                                : prodos_to_dos_order(data);
    };
    const auto rest_kept = [&] {
      const Bytes now = folder_.read(name);
      return now.size() == made.size() && now.substr(0, data_at) == made.substr(0, data_at) &&
             now.substr(data_at + kFloppyBytes) == made.substr(data_at + kFloppyBytes);
    };
    const DiskRun put =
        run_disk({"put", disk, file("HELLO.BAS"), file("typed.txt"), file("BIG.BAS")});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_TRUE(rest_kept());
    EXPECT_EQ(run_disk({"list", disk, "TYPED"}).out, " 10  PRINT \"TYPED\"\r\n 20  GOTO 10\r\n");
    EXPECT_EQ(run_disk({"list", disk, "BIG"}).out, verdanix_listing(program_of_lines(2500, "BIG")));
    ScratchFolder out;
    EXPECT_EQ(run_disk({"extract", disk, "-o", out.path(), "-n", "HELLO"}).status, 0);
    EXPECT_EQ(out.read("HELLO"), program_of_lines(3, "HI"));
    const int system = prodos ? 7 : 32;  // the volume's own blocks; tracks 0 and 17
    const int total = prodos ? 280 : 560;
    auto map_true = [&] {
      return free_in_map(disk_of(folder_.read(name)), prodos) ==
             total - system - used_by_files(run_disk({"catalog", disk}).out);
    };
    EXPECT_TRUE(map_true());
    // Again: refused and the image as it was; with --replace, the old file's space freed.
    const Bytes before = folder_.read(name);
    EXPECT_EQ(run_disk({"put", disk, file("HELLO.BAS")}).status, 1);
    EXPECT_EQ(folder_.read(name), before);
    // One FILE of several refused: none is put, and none is said to be.
    const DiskRun second_refused = run_disk({"put", disk, file("other.bas"), file("HELLO.BAS")});
    EXPECT_EQ(second_refused.status, 1);
    EXPECT_EQ(second_refused.out, "");
    EXPECT_EQ(folder_.read(name), before);
    EXPECT_EQ(check_disk(disk_of(before), prodos).problem, "");
    EXPECT_EQ(check_disk(disk_of(before), prodos).leaked, 0u);
    EXPECT_EQ(run_disk({"put", disk, file("other.bas"), "--as", "HELLO", "--replace"}).status, 0);
    EXPECT_EQ(kept_all_but(disk_of(before), disk_of(folder_.read(name)), prodos, "HELLO"), "");
    EXPECT_EQ(run_disk({"list", disk, "HELLO"}).out,
              verdanix_listing(program_of_lines(30, "OTHER")));
    EXPECT_TRUE(map_true());
    EXPECT_TRUE(rest_kept());
    // A name the file system cannot take, and a disk too full: refused, nothing changed.
    const Bytes kept = folder_.read(name);
    EXPECT_EQ(run_disk({"put", disk, file("BIG.BAS"), "--as", std::string(31, 'A')}).status, 1);
    EXPECT_EQ(folder_.read(name), kept);
    for (int copy = 0; copy < 8; ++copy) {
      const Bytes old_disk = disk_of(folder_.read(name));
      const std::string as = "B" + std::to_string(copy);
      if (run_disk({"put", disk, file("BIG.BAS"), "--as", as}).status == 0) {
        EXPECT_EQ(kept_all_but(old_disk, disk_of(folder_.read(name)), prodos, as), "");
      }
    }
    const Bytes nearly_full = folder_.read(name);
    const DiskRun full = run_disk({"put", disk, file("BIG.BAS"), "--as", "LAST"});
    EXPECT_EQ(full.status, 1);
    EXPECT_PRED2(contains, full.err, "the disk is full");
    EXPECT_EQ(folder_.read(name), nearly_full);
    EXPECT_TRUE(map_true());
    EXPECT_TRUE(rest_kept());
    // An image its owner may not write is refused before anything is read.
    std::filesystem::permissions(disk, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const DiskRun read_only = run_disk({"put", disk, file("other.bas"), "--as", "RO"});
    std::filesystem::permissions(disk, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(read_only.status, 2);
    EXPECT_PRED2(contains, read_only.err, "cannot take it for writing");
    EXPECT_EQ(folder_.read(name), nearly_full);
  }
}

// The manual's round trip: a program listed off its disk and put back as text is the
// program it was, byte for byte.
TEST_F(CommandLine, AListingPutBackIsTheProgramItCameFrom) {
  const std::pair<const char*, const char*> programs[] = {
      {"dos.dsk", "DEMO"}, {"dos.dsk", "MANY LINES"}, {"pro.po", "DEMO"}, {"pro.po", "TREE"}};
  for (const auto& [image, program] : programs) {
    SCOPED_TRACE(std::string(image) + " " + program);
    const DiskRun listed = run_disk({"list", file(image), program});
    ASSERT_EQ(listed.status, 0) << listed.err;
    folder_.write("back.axl", listed.out);
    const Bytes before = folder_.read(image);
    const DiskRun put =
        run_disk({"put", file(image), file("back.axl"), "--as", "BACK", "--replace"});
    ASSERT_EQ(put.status, 0) << put.err;
    const bool prodos = std::string(image) == "pro.po";
    EXPECT_EQ(kept_all_but(before, folder_.read(image), prodos, "BACK"), "");
    ScratchFolder out;
    ASSERT_EQ(
        run_disk({"extract", file(image), "-o", out.path(), "-n", program, "-n", "BACK"}).status,
        0);
    const std::string original = out.read(program);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(out.read("BACK"), original);
  }
}

// Flag bit 31 of a 2IMG header: the disk is locked.
Bytes locked_two_img(Bytes file) {
  file[19] = static_cast<char>(file[19] | 0x80);
  return file;
}

// A 2IMG whose comment lies inside its disk data.
Bytes comment_inside_data(Bytes file) {
  file[32] = 0x00;  // offset 0x1000: inside the disk
  file[33] = 0x10;
  file[36] = 0x10;  // 16 bytes long
  return file;
}

// A 2IMG whose disk data begins at byte 32, inside its header.
Bytes data_inside_header(Bytes file) {
  file[24] = 32;
  return file;
}

TEST_F(CommandLine, PutRefusesImagesItDoesNotWriteAndLeavesThemWhole) {
  folder_.write("HELLO.BAS", program_of_lines(3, "HI"));
  const struct {
    const char* name;
    Bytes image;
    const char* why;
  } refused[] = {
      {"dos.nib", nibble_image(dos_volume()), "nibble image: this program writes only raw and"},
      {"nib.2mg", two_img(nibble_image(dos_volume()), 2), "a 2IMG of nibbles"},
      {"locked.2mg", locked_two_img(two_img_with_chunks(dos_volume(), 0)),
       "the image is marked locked"},
      {"comment.2mg", comment_inside_data(two_img(dos_volume(), 0)),
       "the 2IMG comment or creator's chunk lies inside its disk data"},
      {"header.2mg", data_inside_header(two_img(dos_volume(), 0)),
       "the 2IMG disk data begins inside its header"},
      {"old.2mg", two_img(dos32_volume(), 0),
       "DOS 3.2: this program writes only DOS 3.3 and ProDOS disks"},
  };
  for (const auto& image : refused) {
    SCOPED_TRACE(image.name);
    folder_.write(image.name, image.image);
    const DiskRun run = run_disk({"put", file(image.name), file("HELLO.BAS")});
    EXPECT_EQ(run.status, 2);
    EXPECT_PRED2(contains, run.err, image.why);
    EXPECT_EQ(folder_.read(image.name), image.image);
  }
}

}  // namespace
}  // namespace verdanix::doubles
