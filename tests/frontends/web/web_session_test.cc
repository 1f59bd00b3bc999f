// The page's session against verdanix-disk run on real files in a folder holding the same
// files: the same catalog, the same listing bytes; and verdanix's screens of a long program,
// page by page; and what hostile bytes give.
#include "frontends/web/web_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../basic/integer/made_program.h"
#include "disk/archive/zip_archive.h"
#include "disk/image/byte_source.h"
#include "support/disk_run.h"
#include "support/image_writer.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

// verdanix-disk run with these arguments in the scratch folder, as a user runs it there.
DiskRun run_disk_in(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  DiskRun run = run_disk(arguments);
  std::filesystem::current_path(before);
  return run;
}

// A DOS 3.3 disk with HELLO, a program of `lines` lines, and SHORT, one of 3.
Bytes disk_with_long_program(int lines) {
  Dos33Writer writer;
  writer.add(DosFile{.name = "HELLO", .data = with_length_prefix(program_of_lines(lines))});
  writer.add(DosFile{.name = "SHORT", .data = with_length_prefix(program_of_lines(3, "HI"))});
  return writer.image();
}

std::vector<std::string> lines_of(const std::string& listing) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find("\r\n", start);
    lines.push_back(listing.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(WebSession, CatalogsAndListsAsVerdanixDiskDoesInAFolderOfTheSameFiles) {
  ScratchFolder folder;
  const Bytes game = disk_with_long_program(30);
  folder.write("game.dsk", game);
  folder.write("pro.po", prodos_volume(280));
  web::WebSession session;
  session.open("game.dsk", game);
  session.add("pro.po", prodos_volume(280));

  const DiskRun catalog = run_disk_in(folder, {"catalog", "--json", "game.dsk", "pro.po"});
  const web::WorkResult json = session.catalog_json();
  EXPECT_EQ(json.bytes, catalog.out);
  EXPECT_EQ(json.messages, catalog.err);

  for (const std::string place : {"game.dsk/HELLO", "pro.po/GAMES/HELLO"}) {
    SCOPED_TRACE(place);
    const std::string image = place.substr(0, place.find('/'));
    const DiskRun translate = run_disk_in(folder, {"translate", image, "-n", place, "-o", "out"});
    const std::vector<std::string> written = folder.names("out");
    ASSERT_EQ(written.size(), 1U) << translate.err;
    const web::WorkResult listing = session.listing(place);
    EXPECT_EQ(listing.name, written.front());
    EXPECT_EQ(listing.bytes, folder.read("out/" + written.front()));
    EXPECT_EQ(listing.messages, translate.err);
    folder.remove("out/" + written.front());
  }
}

// A name the command line would read as a pattern is, from the catalog, one file's name.
TEST(WebSession, AProgramWhoseNameHoldsAPatternCharacterIsThatProgramAlone) {
  Dos33Writer writer;
  writer.add(DosFile{.name = "WHAT!", .data = with_length_prefix(program_of_lines(3, "X"))});
  writer.add(DosFile{.name = "WHAT?", .data = with_length_prefix(program_of_lines(5, "Q"))});
  web::WebSession session;
  session.open("game.dsk", writer.image());
  const web::WorkResult listing = session.listing("game.dsk/WHAT?");
  const std::vector<std::string> lines = lines_of(listing.bytes);
  ASSERT_EQ(lines.size(), 5U) << listing.messages;
  const web::ScreenPages pages = session.screen_pages("game.dsk/WHAT?");
  ASSERT_EQ(pages.screens.size(), 1U) << pages.messages;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    EXPECT_EQ(pages.screens[0][3 + line], padded(lines[line]));  // under banner and header
  }
}

// One program out of a collection is told without the count that ends a run over many
// disks: the catalog's count already stands above it on the page.
TEST(WebSession, OneProgramOfACollectionIsToldWithoutTheRunsCount) {
  const Bytes game = disk_with_long_program(3);
  web::WebSession session;
  session.open("two.zip", zip_stored({{"a.dsk", game, "", ""}, {"b.dsk", game, "", ""}}));
  EXPECT_NE(session.catalog_json().messages.find("2 disk images"), std::string::npos);
  const web::WorkResult listing = session.listing("two.zip/b.dsk/HELLO");
  EXPECT_FALSE(listing.bytes.empty()) << listing.messages;
  EXPECT_EQ(listing.messages, "");
  const web::ScreenPages pages = session.screen_pages("two.zip/b.dsk/HELLO");
  EXPECT_FALSE(pages.screens.empty());
  EXPECT_EQ(pages.messages, "");
}

TEST(WebSession, ZipsEveryFileTranslateWritesOverTheSetUnderItsPath) {
  ScratchFolder folder;
  const Bytes game = disk_with_long_program(30);
  folder.write("game.dsk", game);
  folder.write("pro.po", prodos_volume(280));
  const DiskRun translate = run_disk_in(folder, {"translate", "game.dsk", "pro.po", "-o", "out"});
  std::map<std::string, std::string> native;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file("out"))) {
    if (entry.is_regular_file()) {
      const std::string path = entry.path().lexically_relative(folder.file("out")).generic_string();
      native[path] = folder.read("out/" + path);
    }
  }
  ASSERT_EQ(native.size(), 2 + prodos_programs().size()) << translate.err;

  web::WebSession session;
  session.open("game.dsk", game);
  session.add("pro.po", prodos_volume(280));
  const web::WorkResult zip = session.listings_zip();
  EXPECT_EQ(zip.name, "listings.zip");
  EXPECT_EQ(zip.messages, translate.err);
  std::string why;
  const auto archive = disk::ZipArchive::open(std::make_shared<disk::OwnedByteSource>(zip.bytes),
                                              disk::UnpackRoom{1 << 20}, why);
  ASSERT_TRUE(archive) << why;
  EXPECT_TRUE(archive->problems().empty());
  std::map<std::string, std::string> zipped;
  for (std::size_t member = 0; member < archive->members().size(); ++member) {
    ASSERT_TRUE(archive->unpack(member, zipped[archive->members()[member].name], why))
        << why;  // its CRC-32 checked
  }
  EXPECT_EQ(zipped, native);
}

TEST(WebSession, ShowsEveryPageOfALongProgramAsVerdanixDrawsIt) {
  constexpr int kLines = 100;
  web::WebSession session;
  session.open("game.dsk", disk_with_long_program(kLines));
  const web::ScreenPages pages = session.screen_pages("game.dsk/HELLO");
  const std::vector<std::string> listing = lines_of(verdanix_listing(program_of_lines(kLines)));
  ASSERT_EQ(listing.size(), static_cast<std::size_t>(kLines));

  // 19 listing lines under the banner and the header, then 21 a page under the header.
  const std::size_t expected_pages = 1 + (kLines - 19 + 20) / 21;
  ASSERT_EQ(pages.screens.size(), expected_pages) << pages.messages;
  for (const web::ScreenText& screen : pages.screens) {
    ASSERT_EQ(screen.size(), 25U);
  }
  const web::ScreenText& first = pages.screens.front();
  EXPECT_EQ(first[0], padded(std::string(29, ' ') + "Verdanix - Version 1.0"));
  // Numbers are printed as BASIC prints them, a blank before and after.
  const std::string header = "Processing  " + std::to_string(program_of_lines(kLines).size()) +
                             "  bytes from HELLO to HELLO.axl";
  EXPECT_EQ(first[2], padded(header));
  for (std::size_t line = 0; line < 19; ++line) {
    EXPECT_EQ(first[3 + line], padded(listing[line]));
  }
  EXPECT_EQ(first[22], padded(""));
  const web::ScreenText& second = pages.screens[1];
  EXPECT_EQ(second[0], padded(header));
  for (std::size_t line = 0; line < 21; ++line) {
    EXPECT_EQ(second[1 + line], padded(listing[19 + line]));
  }
  const web::ScreenText& last = pages.screens.back();
  const std::size_t on_last = (kLines - 19) % 21 == 0 ? 21 : (kLines - 19) % 21;
  EXPECT_EQ(last[on_last], padded(listing.back()));
  EXPECT_EQ(last[on_last + 2], padded("DONE"));
}

TEST(WebSession, DrawsTheCellsAsTheirCodePage437Glyphs) {
  // PRINT "A", byte 127, "B": the listing keeps the byte, the screen draws it as a house.
  Dos33Writer writer;
  const Bytes program = program_of_lines(1,
                                         "A\x7F"
                                         "B");
  writer.add(DosFile{.name = "HOUSE", .data = with_length_prefix(program)});
  web::WebSession session;
  session.open("game.dsk", writer.image());
  const web::ScreenPages pages = session.screen_pages("game.dsk/HOUSE");
  ASSERT_EQ(pages.screens.size(), 1U) << pages.messages;
  std::string row = padded(lines_of(verdanix_listing(program)).front());
  const std::size_t house = row.find('\x7F');
  ASSERT_NE(house, std::string::npos);
  EXPECT_EQ(pages.screens.front()[3], row.replace(house, 1, "\u2302"));
}

TEST(WebSession, ListsIntegerBasicAsTranslateDoesAndShowsWhatVerdanixMakesOfIt) {
  using namespace integer_basic::made;  // NOLINT: the made lines' vocabulary
  const std::string program = line(10, tokens({kPrint}) + quoted("HI")) + line(20, tokens({kEnd}));
  Dos33Writer writer;
  writer.add(DosFile{.name = "INTPROG", .type = 0x01, .data = with_length_prefix(program)});
  ScratchFolder folder;
  folder.write("int.dsk", writer.image());
  const DiskRun translate =
      run_disk_in(folder, {"translate", "int.dsk", "-n", "int.dsk/INTPROG", "-o", "out"});
  web::WebSession session;
  session.open("int.dsk", writer.image());
  const web::WorkResult listing = session.listing("int.dsk/INTPROG");
  EXPECT_EQ(listing.name, "INTPROG.ixl");
  EXPECT_EQ(listing.bytes, folder.read("out/INTPROG.ixl")) << translate.err;

  // verdanix reads the file as it reads any: its header names it, and the run ends.
  const web::ScreenPages pages = session.screen_pages("int.dsk/INTPROG");
  ASSERT_FALSE(pages.screens.empty()) << pages.messages;
  EXPECT_EQ(pages.screens.front()[2].substr(0, 11), "Processing ");
  EXPECT_NE(pages.screens.front()[2].find("from INTPROG to INTPROG.axl"), std::string::npos);
}

TEST(WebSession, ReadsAFileThatIsNoDiskAsVerdanixReadsIt) {
  const Bytes program = program_of_lines(30);
  ScratchFolder folder;
  folder.write("HELLO.BAS", program);
  web::WebSession session;
  session.open("HELLO.BAS", program);
  const DiskRun catalog = run_disk_in(folder, {"catalog", "--json", "HELLO.BAS"});
  EXPECT_EQ(session.catalog_json().bytes, catalog.out);
  EXPECT_EQ(session.catalog_json().messages, catalog.err);

  const web::WorkResult listing = session.listing("HELLO.BAS");
  EXPECT_EQ(listing.name, "HELLO.axl");
  EXPECT_EQ(listing.bytes, verdanix_listing(program));
  const web::ScreenPages pages = session.screen_pages("HELLO.BAS");
  ASSERT_EQ(pages.screens.size(), 2U) << pages.messages;
  EXPECT_NE(pages.screens.front()[2].find("from HELLO.BAS to HELLO.axl"), std::string::npos);
}

TEST(WebSession, HostileBytesEndWithAMessageAndTheSessionGoesOn) {
  std::mt19937 random(33);
  std::string noise(3 << 20, '\0');
  for (char& byte : noise) {
    byte = static_cast<char>(random());
  }
  const std::pair<std::string, std::string> inputs[] = {
      {"noise.dsk", noise},
      {"empty.po", ""},
      {"cut.dsk", disk_with_long_program(30).substr(0, 70000)}};
  web::WebSession session;
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    session.open(name, bytes);
    EXPECT_FALSE(session.catalog_json().messages.empty());
    const web::ScreenPages pages = session.screen_pages(name + "/HELLO");
    EXPECT_TRUE(pages.screens.empty());
    EXPECT_FALSE(pages.messages.empty());
    EXPECT_TRUE(session.listing(name + "/HELLO").bytes.empty());
  }
  session.open("game.dsk", disk_with_long_program(3));
  EXPECT_FALSE(session.listing("game.dsk/HELLO").bytes.empty());
}

TEST(WebSession, KeepsEachFileByItsOwnNameAlone) {
  EXPECT_EQ(web::WebSession::kept_name("disks/a.dsk"), "disks_a.dsk");
  EXPECT_EQ(web::WebSession::kept_name("C:\\disks\\a.dsk"), "C:_disks_a.dsk");
  EXPECT_EQ(web::WebSession::kept_name(".."), "_..");
  EXPECT_EQ(web::WebSession::kept_name("-"), "_-");
  web::WebSession session;
  session.open("a.dsk", "x");
  session.add("b/c.dsk", "y");
  session.add("a.dsk", "z");
  EXPECT_EQ(session.names(), (std::vector<std::string>{"a.dsk", "b_c.dsk"}));
  session.open("d.dsk", "w");
  EXPECT_EQ(session.names(), std::vector<std::string>{"d.dsk"});
}

}  // namespace
}  // namespace verdanix::doubles
