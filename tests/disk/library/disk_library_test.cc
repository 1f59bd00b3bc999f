// The disk library on bytes in memory, linked with no platform implementation: a disk's
// files and each program's listing, exactly as verdanix writes it; and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "basic/applesoft/listing.h"
#include "disk/library/disk_library.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

TEST(DiskLibrary, ListsEveryProgramOfADiskInMemory) {
  for (const bool prodos : {false, true}) {
    SCOPED_TRACE(prodos ? "ProDOS" : "DOS 3.3");
    disk::ImageProblem problem;
    const auto disk = disk::OpenedDisk::from_bytes(prodos ? prodos_volume(280) : dos_volume(),
                                                   prodos ? "disk.po" : "disk.dsk", problem);
    ASSERT_TRUE(disk) << problem.fact;
    ASSERT_NE(disk->image().disk(), nullptr);
    EXPECT_EQ(disk->image().disk()->order(),
              prodos ? disk::SectorOrder::prodos : disk::SectorOrder::dos);
    std::string why;
    const std::vector<Program> programs = prodos ? prodos_programs() : dos_programs();
    std::size_t listed = 0;
    for (std::size_t index = 0; index < disk->entries().size(); ++index) {
      const std::optional<Listing> listing = disk->listing(index, why);
      if (!listing) {
        continue;
      }
      ASSERT_LT(listed, programs.size());
      EXPECT_EQ(listing->text, listing_text(programs[listed].bytes).text)
          << programs[listed].apple_name;
      ++listed;
    }
    EXPECT_EQ(listed, programs.size());
  }
}

// A disk with a ProDOS volume and a DOS 3.3 area beside it: the files of both, each
// program listed from its own volume.
TEST(DiskLibrary, ListsTheProgramsOfBothVolumesOfAHybridDisk) {
  disk::ImageProblem problem;
  const auto disk = disk::OpenedDisk::from_bytes(hybrid_disk(true), "hybrid.dsk", problem);
  ASSERT_TRUE(disk);
  const std::pair<const char*, Bytes> expected[] = {{"HELLO", program_of_lines(3, "PRODOS")},
                                                    {"STARTUP", program_of_lines(4, "START")},
                                                    {"HELLO", program_of_lines(2, "DOS")},
                                                    {"MENU", program_of_lines(5, "MENU")}};
  ASSERT_EQ(disk->entries().size(), std::size(expected));
  EXPECT_EQ(disk->catalog().entries.size(), 2U) << "the first volume's own";
  for (std::size_t index = 0; index < std::size(expected); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(disk->entries()[index].name, expected[index].first);
    std::string why;
    const std::optional<Listing> listing = disk->listing(index, why);
    ASSERT_TRUE(listing) << why;
    EXPECT_EQ(listing->text, listing_text(expected[index].second).text);
  }
}

// A program whose bytes cannot all be read gives no listing, and the reason.
TEST(DiskLibrary, AProgramThatCannotBeReadIsToldWhy) {
  Dos33Writer dos;
  const auto [track, sector] =
      dos.add({"BROKEN", 0x02, false, with_length_prefix(program_of_lines(9))});
  dos.sector(track, sector)[0x0C] = 40;  // its first data sector on a track the disk lacks
  disk::ImageProblem problem;
  const auto disk = disk::OpenedDisk::from_bytes(dos.image(), "broken.dsk", problem);
  ASSERT_TRUE(disk);
  ASSERT_EQ(disk->entries().size(), 1U);
  std::string why;
  EXPECT_FALSE(disk->listing(0, why));
  EXPECT_FALSE(why.empty());
}

TEST(DiskLibrary, TellsWhyBytesAreNoDiskAndAFileIsNoProgram) {
  disk::ImageProblem problem;
  EXPECT_FALSE(disk::OpenedDisk::from_bytes(std::string(1000, 'x'), "x", problem));
  EXPECT_EQ(problem.unread.what, disk::Unread::image_size);
  EXPECT_EQ(problem.unread.detail, 1000u);
  const auto disk = disk::OpenedDisk::from_bytes(dos_volume(), "disk.dsk", problem);
  ASSERT_TRUE(disk);
  std::string why;
  EXPECT_FALSE(disk->listing(disk->entries().size(), why));
  EXPECT_EQ(why, "not an Applesoft program");
}

}  // namespace
}  // namespace verdanix::doubles
