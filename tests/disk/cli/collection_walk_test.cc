// The walk over an archive named alone: it looks at every member to tell whether the
// archive holds one volume, then walks them; each disk is recognised in the look only, and
// handed on recognised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/applesoft/applesoft_dialect.h"
#include "disk/cli/collection.h"
#include "doubles/memory_file_system.h"
#include "support/image_writer.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

// Counts the reads of a whole floppy from one of the `watched` offsets of a file: each
// recognition of a floppy there reads it so a known number of times (its sectors are read
// whole at the first look), where the other reads of the walk (a stored member's CRC, a
// signature) read other lengths.
class CountingFileSystem final : public MemoryFileSystem {
 public:
  static constexpr std::size_t kFloppy = 143360;

  FsStatus read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                   std::size_t& received) override {
    for (const std::uint64_t at : watched) {
      reads_of_watched += offset == at && size == kFloppy ? 1 : 0;
    }
    return MemoryFileSystem::read_at(handle, offset, buffer, size, received);
  }
  std::vector<std::uint64_t> watched;
  int reads_of_watched = 0;
};

// The reads one recognition of the disk takes.
int vtoc_reads_of_one_open(const Bytes& disk) {
  CountingFileSystem files;
  files.add_file("d", disk);
  files.watched = {0};
  FileSystem::Handle handle = -1;
  EXPECT_EQ(files.open_for_reading("d", handle), kFsOk);
  disk::FileByteSource source(files, handle, disk.size(), true);
  disk::ImageProblem why;
  EXPECT_NE(disk::DiskImage::open(source, "GAMES.DSK", why, applesoft_program_holds), nullptr);
  return files.reads_of_watched;
}

struct WalkCase {
  const char* label;
  Bytes archive;
  std::size_t disks;  ///< each a copy of the sample DOS 3.3 disk, stored where it lies
};

TEST(CollectionWalk, AnArchiveNamedAloneHasEachDiskRecognisedOnce) {
  const Bytes dos = dos_volume();
  const Bytes one = zip_stored({{"GAMES.DSK", dos, "", ""}});
  const WalkCase cases[] = {
      {"one disk", one, 1},
      {"two disks", zip_stored({{"GAMES.DSK", dos, "", ""}, {"MORE.DSK", dos, "", ""}}), 2},
      {"a zip of one disk inside a zip", zip_stored({{"INNER.ZIP", one, "", ""}}), 1},
      {"a NuFX disk record and a program beside it",
       nufx_archive({{"GAMES.DSK", dos, 1}, {"HELLO", "\x01\x08\x00\x00", 0, 0, 0xFC, 0x801}}), 1},
  };
  const int per_open = vtoc_reads_of_one_open(dos);
  ASSERT_GT(per_open, 0);
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.label);
    CountingFileSystem files;
    files.add_file("a", c.archive);
    for (std::size_t at = c.archive.find(dos); at != Bytes::npos;
         at = c.archive.find(dos, at + 1)) {
      files.watched.push_back(at);
    }
    ASSERT_EQ(files.watched.size(), c.disks);
    std::vector<disk::DiskInput> found;
    std::vector<std::string> problems;
    disk::CollectionWalk walk({files,
                               [&](disk::DiskInput input) { found.push_back(std::move(input)); },
                               [&](const std::string& place, const std::string& why) {
                                 problems.push_back(place + ": " + why);
                               },
                               {},
                               {},
                               {},
                               {},
                               false});
    walk.walk("a", false, "");
    EXPECT_EQ(problems, std::vector<std::string>{});
    std::size_t recognised = 0;
    for (const disk::DiskInput& input : found) {
      recognised += input.disk != nullptr ? 1 : 0;
    }
    EXPECT_EQ(recognised, c.disks) << "each disk is handed on recognised";
    EXPECT_EQ(files.reads_of_watched, per_open * static_cast<int>(c.disks));
  }
}

}  // namespace
}  // namespace verdanix::doubles
