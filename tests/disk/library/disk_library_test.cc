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
