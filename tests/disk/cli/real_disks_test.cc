// What real disks do that a reader must cope with: a sector order whose catalog reads
// both ways, two files of one name, and a VTOC whose fields DOS itself never reads.
#include <gtest/gtest.h>

#include "support/disk_run.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

Dos33Writer three_programs() {
  Dos33Writer writer;
  for (int number = 1; number <= 3; ++number) {
    writer.add({"P" + std::to_string(number), 0x02, false,
                with_length_prefix(program_of_lines(20 * number, "P" + std::to_string(number)))});
  }
  return writer;
}

// Catalog sector 14 holds leftovers (DOS reads the catalog only up to its first unused
// entry), so the catalog chain alone reads better in the wrong order; the files do not.
Bytes catalog_that_reads_both_ways() {
  Dos33Writer writer = three_programs();
  std::uint8_t* leftovers = writer.sector(17, 14);
  for (int entry = 0; entry < 7; ++entry) {
    leftovers[0x0B + entry * 35] = 0x50;      // a track no disk has
    leftovers[0x0B + entry * 35 + 2] = 0x03;  // and no type DOS knows
  }
  return writer.image();
}

TEST(RealDisks, TheOrderIsTheOneInWhichTheWholeDiskReads) {
  const Bytes dos_order = catalog_that_reads_both_ways();
  const std::pair<const char*, Bytes> images[] = {
      {"emulator.dsk", dos_order},
      {"emulator.po", dos_order},  // the content wins over the name
      {"reordered.dsk", dos_to_prodos_order(dos_order)},
  };
  for (const auto& [name, image] : images) {
    ScratchFolder folder;
    folder.write(name, image);
    const DiskRun run = run_disk({"extract", folder.file(name), "-o", folder.file("out")});
    EXPECT_EQ(run.status, 0) << name << run.err;
    for (int number = 1; number <= 3; ++number) {
      const std::string program = "P" + std::to_string(number);
      EXPECT_EQ(folder.read("out/" + program), program_of_lines(20 * number, program)) << name;
    }
  }
}

TEST(RealDisks, TwoFilesOfOneNameAreBothKept) {
  Dos33Writer writer;
  writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(2, "FIRST"))});
  writer.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(3, "SECOND"))});
  ScratchFolder folder;
  folder.write("twice.dsk", writer.image());
  const DiskRun run = run_disk({"translate", folder.file("twice.dsk"), "-o", folder.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.read("HELLO.axl"), verdanix_listing(program_of_lines(2, "FIRST")));
  EXPECT_EQ(folder.read("HELLO~2.axl"), verdanix_listing(program_of_lines(3, "SECOND")));
  EXPECT_PRED2(contains, run.err,
               ": HELLO: written as HELLO~2 on the host: a file before it has the same name\n");
}

// A copy-protected disk's VTOC: odd values where DOS never looks, a catalog where it does.
TEST(RealDisks, AVtocWithOddFieldsIsReadAsDosReadsIt) {
  Dos33Writer writer = three_programs();
  std::uint8_t* vtoc = writer.sector(17, 0);
  vtoc[0x27] = 0x00;  // track/sector pairs a list
  vtoc[0x34] = 0x28;  // tracks
  vtoc[0x36] = 0x00;  // bytes a sector
  vtoc[0x37] = 0x00;
  ScratchFolder folder;
  folder.write("protected.dsk", writer.image());
  const DiskRun run = run_disk({"list", folder.file("protected.dsk"), "P2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, verdanix_listing(program_of_lines(40, "P2")));
  // Without a catalog where the VTOC points, it is no DOS disk at all.
  writer.sector(17, 15)[0x0B + 2] = 0x03;  // the first file's type is none DOS knows
  folder.write("protected.dsk", writer.image());
  EXPECT_EQ(run_disk({"catalog", folder.file("protected.dsk")}).status, 2);
}

TEST(RealDisks, BothFileSystemsOfAHybridDiskAreRead) {
  ScratchFolder folder;
  folder.write("hybrid.dsk", hybrid_disk(true));
  const DiskRun catalog = run_disk({"catalog", folder.file("hybrid.dsk")});
  EXPECT_EQ(catalog.status, 0) << catalog.err;
  EXPECT_PRED2(contains, catalog.out, "ProDOS volume /HYBRID (140 KB image, DOS order)\n");
  EXPECT_PRED2(contains, catalog.out, "\nDOS 3.3 volume 254 (140 KB image, DOS order)\n");
  const DiskRun json = run_disk({"catalog", "--json", folder.file("hybrid.dsk")});
  EXPECT_PRED2(contains, json.out, ",\n \"second_volume\": {\"image\": ");
  EXPECT_PRED2(contains, json.out, "\"host_name\": \"HELLO~2\"");
  const DiskRun run = run_disk({"extract", folder.file("hybrid.dsk"), "-o", folder.file("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"HELLO", "HELLO~2", "MENU", "STARTUP"}));
  EXPECT_EQ(folder.read("out/HELLO"), program_of_lines(3, "PRODOS"));
  EXPECT_EQ(folder.read("out/HELLO~2"), program_of_lines(2, "DOS"));
  EXPECT_EQ(folder.read("out/MENU"), program_of_lines(5, "MENU"));
}

// put writes onto the ProDOS volume of a hybrid disk and leaves the DOS 3.3 area's files,
// catalog and VTOC as they were.
TEST(RealDisks, PutOntoAHybridDiskKeepsTheDosArea) {
  ScratchFolder folder;
  const Bytes made = hybrid_disk(true);
  folder.write("hybrid.dsk", made);
  folder.write("NEW.BAS", program_of_lines(300, "NEW"));
  const DiskRun put = run_disk({"put", folder.file("hybrid.dsk"), folder.file("NEW.BAS")});
  ASSERT_EQ(put.status, 0) << put.err;
  const Bytes now = folder.read("hybrid.dsk");
  const std::size_t track_bytes = 16 * 256;
  EXPECT_TRUE(now.substr(17 * track_bytes) == made.substr(17 * track_bytes));
  const DiskRun run = run_disk({"extract", folder.file("hybrid.dsk"), "-o", folder.file("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.read("out/HELLO~2"), program_of_lines(2, "DOS"));
  EXPECT_EQ(folder.read("out/NEW"), program_of_lines(300, "NEW"));
  EXPECT_EQ(run_disk({"catalog", folder.file("hybrid.dsk")}).status, 0);
}

TEST(RealDisks, TheRemainsOfASecondFileSystemAreToldOfNotRead) {
  ScratchFolder folder;
  folder.write("remains.dsk", hybrid_disk(false));  // ProDOS calls the DOS tracks free
  const DiskRun run = run_disk({"extract", folder.file("remains.dsk"), "-o", folder.file("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_PRED2(contains, run.err,
               "remains.dsk: a DOS 3.3 catalog is on the disk too, but only "
               "as remains");
  EXPECT_EQ(folder.names("out"), (std::vector<std::string>{"HELLO", "STARTUP"}));
}

}  // namespace
}  // namespace verdanix::doubles
