// Integer BASIC programs beside Applesoft ones, on made DOS 3.3 and ProDOS disks: the
// listings translate and list give, the catalog's JSON and the summary, the damage told
// by the program's name, and the paths that refuse them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../basic/integer/made_program.h"
#include "disk/cli/disk_program.h"
#include "platform/background_work.h"
#include "platform/host_file_system.h"
#include "support/disk_run.h"
#include "support/image_writer.h"

namespace verdanix::doubles {
namespace {

using namespace integer_basic::made;  // NOLINT: the made lines' vocabulary

// 10 PRINT "H^GI" (a bell in the string) and 20 END, as the machine stores them.
const std::string kProgram =
    line(10, tokens({kPrint}) + quoted("H\x07I")) + line(20, tokens({kEnd}));
// What LIST prints for it, the bell kept as its byte.
const std::string kListing = "   10 PRINT \"H\x07I\"\r\n   20 END \r\n";

std::string cut(std::string bytes, std::size_t less) {
  return bytes.substr(0, bytes.size() - less);
}

// A DOS type I file: the length word, then the program.
Bytes dos_integer(const std::string& program) {
  return with_length_prefix(program);
}

// A DOS disk (16 or 13 sectors a track) with both dialects' programs and a binary file.
Bytes dos_disk(int sectors_per_track = 16) {
  Dos33Writer dos(sectors_per_track);
  dos.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(2))});
  dos.add({"INTPROG", 0x01, false, dos_integer(kProgram)});
  dos.add({"TOOL", 0x04, false, Bytes("\x00\x08\x01\x00\x60", 5)});
  return dos.image();
}

Bytes prodos_disk() {
  ProdosWriter prodos("BOTH", 280);
  prodos.add_file("HELLO", 0xFC, program_of_lines(2));
  prodos.add_file("INTPROG", 0xFA, kProgram);
  return prodos.image();
}

class IntegerBasic : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("both.dsk", dos_disk());
    folder_.write("both.po", prodos_disk());
  }
  std::string file(const std::string& name) const { return folder_.file(name); }
  ScratchFolder folder_;
};

TEST_F(IntegerBasic, TranslateWritesTheIxlBesideTheAxlOnBothFileSystems) {
  for (const char* image : {"both.dsk", "both.po"}) {
    SCOPED_TRACE(image);
    ScratchFolder out;
    const DiskRun run = run_disk({"translate", file(image), "-o", out.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(out.names(), (std::vector<std::string>{"HELLO.axl", "INTPROG.ixl"}));
    EXPECT_EQ(out.read("INTPROG.ixl"), kListing);
    EXPECT_EQ(out.read("HELLO.axl"), verdanix_listing(program_of_lines(2)));
    EXPECT_PRED2(contains, run.out, "INTPROG -> " + out.file("INTPROG.ixl") + " (2 lines)\n");
    EXPECT_EQ(run.err, "");
  }
}

// The file systems find them whatever container holds the disk.
TEST(IntegerBasicContainers, EveryContainerGivesTheSameListing) {
  std::vector<std::pair<std::string, Bytes>> images = {
      {"old.d13", dos_disk(13)},
      {"old.nib", nibble_image(dos_disk(13))},
      {"disk.woz", woz_image(dos_disk(), 2)},
      {"disk.2mg", two_img(prodos_disk(), 1)},
      {"disk.do.2mg", two_img(dos_disk(), 0)},
  };
  images.emplace_back("disk.po.gz", gzip_stored(prodos_disk()));
  ScratchFolder folder;
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    folder.write(name, bytes);
    const DiskRun run = run_disk({"list", folder.file(name), "INTPROG"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kListing);
  }
}

TEST_F(IntegerBasic, ListPrintsTheListingAsTheFileHoldsIt) {
  const DiskRun run = run_disk({"list", file("both.dsk"), "INTPROG"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kListing);
  EXPECT_EQ(run_disk({"list", file("both.po"), "intprog", "--lf"}).out,
            "   10 PRINT \"H\x07I\"\n   20 END \n");
}

// On a terminal the bell is shown as its Control Picture (U+2407), never sent.
TEST_F(IntegerBasic, ListToATerminalShowsControlCharactersVisibly) {
  std::string out_text;
  std::string err_text;
  StringStream out(out_text);
  StringStream err(err_text);
  const auto file_system = open_host_file_system();
  const auto background = make_background_work();
  const int status =
      disk::run_disk_program({"list", file("both.dsk"), "INTPROG"},
                             {*file_system, out, err, nullptr, true, background.get(), nullptr});
  EXPECT_EQ(status, 0) << err_text;
  EXPECT_EQ(out_text, "   10 PRINT \"H\xE2\x90\x87I\"\r\n   20 END \r\n");
}

TEST_F(IntegerBasic, TheCatalogsJsonGivesEachProgramsReport) {
  const DiskRun run = run_disk({"catalog", file("both.dsk"), "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_PRED2(
      contains, run.out,
      "\"name\": \"INTPROG\", \"host_name\": \"INTPROG\", \"type\": \"I\", \"type_code\": 1");
  EXPECT_PRED2(contains, run.out,
               "\"report\": {\"dialect\": \"Integer BASIC\", \"lines\": 2, \"bytes_after_end\": 0, "
               "\"cut_line\": null, \"length_misses\": {\"count\": 0, \"first\": []}, "
               "\"out_of_order\": {\"count\": 0, \"first\": []}, \"above_32767\": {\"count\": 0, "
               "\"first\": []}, \"direct_commands\": {\"count\": 0, \"first\": []}}}");
  // The Applesoft program's report is as it was; the binary file has none.
  EXPECT_PRED2(contains, run.out, "\"report\": {\"lines\": 2, \"bytes_after_end\": 0");
  EXPECT_PRED2(contains, run.out, "\"name\": \"TOOL\"");
  EXPECT_PRED2(contains, run.out,
               "\"applesoft\": false, \"problem\": null, \"aux\": 2048, "
               "\"created\": null, \"modified\": null, \"report\": null}");
  const DiskRun prodos = run_disk({"catalog", file("both.po"), "--json"});
  EXPECT_PRED2(contains, prodos.out, "\"type\": \"INT\", \"type_code\": 250");
  EXPECT_PRED2(contains, prodos.out, "\"report\": {\"dialect\": \"Integer BASIC\", \"lines\": 2,");
}

TEST_F(IntegerBasic, TheSummaryOfManyDisksCountsThem) {
  ScratchFolder out;
  const DiskRun run = run_disk({"translate", folder_.path(), "-o", out.path(), "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "verdanix-disk: 2 disk images, 4 programs, 4 files written, 0 problems\n");
}

// A disk with no BASIC program at all still says what it holds.
TEST_F(IntegerBasic, ADiskWithoutProgramsSaysWhatItHolds) {
  Dos33Writer dos;
  dos.add({"TOOL", 0x04, false, Bytes("\x00\x08\x01\x00\x60", 5)});
  folder_.write("none.dsk", dos.image());
  ScratchFolder out;
  const DiskRun run = run_disk({"translate", file("none.dsk"), "-o", out.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_PRED2(contains, run.err, "none.dsk: no Applesoft program: 1 binary file, not Applesoft\n");
}

// --lossless keeps Applesoft's bytes with Applesoft's escapes: an Integer BASIC program
// is refused by name, the Applesoft one beside it listed.
TEST_F(IntegerBasic, LosslessRefusesThemByName) {
  ScratchFolder out;
  const DiskRun run = run_disk({"translate", file("both.dsk"), "-o", out.path(), "--lossless"});
  EXPECT_EQ(run.status, 1);
  EXPECT_PRED2(contains, run.err,
               "INTPROG: an Integer BASIC program, which --lossless does not list");
  EXPECT_EQ(out.names().size(), 1u);
}

// put and tokenise make Applesoft programs: an Integer BASIC program or listing given to
// them, or one put would replace, is refused by name rather than made into another program.
TEST_F(IntegerBasic, PutAndTokeniseRefuseThem) {
  const std::string before = folder_.read("both.dsk");
  folder_.write("INTPROG.ixl", kListing);
  folder_.write("image.int", kProgram);
  folder_.write("NEW.txt", "10 PRINT 1\n");
  const DiskRun listing = run_disk({"put", file("both.dsk"), file("INTPROG.ixl")});
  EXPECT_EQ(listing.status, 1);
  EXPECT_PRED2(contains, listing.err,
               "INTPROG.ixl: an Integer BASIC listing (.ixl): an Integer "
               "BASIC program, which put and tokenise do not make");
  const DiskRun image = run_disk({"put", file("both.dsk"), file("image.int")});
  EXPECT_EQ(image.status, 1);
  EXPECT_PRED2(contains, image.err, "image.int: an Integer BASIC program, which put");
  const DiskRun replace =
      run_disk({"put", file("both.dsk"), file("NEW.txt"), "--as", "INTPROG", "--replace"});
  EXPECT_EQ(replace.status, 1);
  EXPECT_PRED2(contains, replace.err,
               "INTPROG: the disk's file of that name is an Integer BASIC program, which an "
               "Applesoft one would replace (--force replaces it)");
  EXPECT_EQ(folder_.read("both.dsk"), before);
  const DiskRun forced = run_disk(
      {"put", file("both.dsk"), file("NEW.txt"), "--as", "INTPROG", "--replace", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  const DiskRun tokenised = run_disk({"tokenise", file("INTPROG.ixl")});
  EXPECT_EQ(tokenised.status, 1);
  EXPECT_EQ(tokenised.out, "");
  EXPECT_PRED2(contains, tokenised.err, "an Integer BASIC listing (.ixl)");
}

struct Damage {
  const char* name;
  std::string program;
  const char* told;  ///< what follows "NAME: "
};

// Each kind of damage on a made disk: listed as far as the walk goes, told by the program's
// name, never a refusal.
TEST(IntegerBasicDamage, IsToldByTheProgramsName) {
  const std::string hi = line(10, tokens({kPrint}) + quoted("HI"));
  std::string missed = hi;
  missed[0] = static_cast<char>(missed[0] + 2);  // the length byte passes the line's $01
  const std::vector<Damage> damages = {
      {"ZERO", hi + std::string("\x00JUNK", 5),
       "a zero length byte ends the program: the 5 bytes from it on are in no listing"},
      {"CUT", cut(hi, 2), "the program ends inside line 10, listed as far as it goes"},
      {"HEADER", hi + std::string("\x07\x14", 2),
       "the program ends inside a line's number, which is not listed"},
      {"MISSED", missed + line(20, tokens({kEnd})),
       "line 10 not led to the line's end by the length byte"},
      {"ORDER", line(20, tokens({kEnd})) + line(10, tokens({kEnd})),
       "line 10 numbered out of order"},
      {"HIGH", line(40000, tokens({kEnd})), "line 40000 numbered above 32767"},
      {"DIRECT", line(10, tokens({kRun})), "line 10 holding a direct command (as HIMEM: or RUN)"},
  };
  Dos33Writer dos;
  for (const Damage& damage : damages) {
    dos.add({damage.name, 0x01, false, dos_integer(damage.program)});
  }
  ScratchFolder folder;
  folder.write("damaged.dsk", dos.image());
  ScratchFolder out;
  const DiskRun run = run_disk({"translate", folder.file("damaged.dsk"), "-o", out.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const Damage& damage : damages) {
    EXPECT_PRED2(contains, run.err, std::string(damage.name) + ": " + damage.told + "\n");
    EXPECT_TRUE(out.exists(std::string(damage.name) + ".ixl")) << damage.name;
  }
  EXPECT_EQ(out.read("CUT.ixl"), "   10 PRINT \"HI\r\n");  // its closing quote and $01 cut off
  EXPECT_EQ(out.read("ZERO.ixl"), "   10 PRINT \"HI\"\r\n");
  // The catalog tells the same, by the same names.
  const DiskRun catalog = run_disk({"catalog", folder.file("damaged.dsk")});
  for (const Damage& damage : damages) {
    EXPECT_PRED2(contains, catalog.err, std::string(damage.name) + ": " + damage.told + "\n");
  }
}

// A DOS length word that claims more than the file holds is told, and the file not read.
TEST(IntegerBasicDamage, ALengthWordClaimingTooMuchIsTold) {
  Bytes claims = dos_integer(line(10, tokens({kEnd})));
  claims[1] = '\x40';  // 16,384 bytes more than there are
  Dos33Writer dos;
  dos.add({"CLAIMS", 0x01, false, claims});
  ScratchFolder folder;
  folder.write("claims.dsk", dos.image());
  const DiskRun run = run_disk({"list", folder.file("claims.dsk"), "CLAIMS"});
  EXPECT_EQ(run.status, 1);
  EXPECT_PRED2(contains, run.err, "CLAIMS: it ends after ");
}

}  // namespace
}  // namespace verdanix::doubles
