// The program writer on its own, over disks whose numbers lie: every block number it reads
// is bounded by the image, whatever put checked before it.
#include <gtest/gtest.h>

#include "disk/fs/program_writer.h"
#include "support/image_writer.h"

namespace verdanix::doubles {
namespace {

// A volume whose header gives its bitmap (from block 2, offset 0x23) and size (0x25).
Bytes volume_with(std::uint32_t blocks, std::uint32_t bitmap, std::uint32_t total) {
  ProdosWriter writer("BOUNDS", blocks);
  writer.add_file("HELLO", 0xFC, program_of_lines(300, "HELLO"));
  Bytes image = writer.image();
  const std::size_t header = 2 * 512 + 4;
  image[header + 0x23] = static_cast<char>(bitmap & 0xFF);
  image[header + 0x24] = static_cast<char>(bitmap >> 8);
  image[header + 0x25] = static_cast<char>(total & 0xFF);
  image[header + 0x26] = static_cast<char>(total >> 8);
  return image;
}

TEST(ProgramWriter, NumbersPastTheImageAreRefusedNeverFollowed) {
  const struct {
    const char* what;
    Bytes image;
    const char* why;
  } disks[] = {
      {"a bitmap running past the end", volume_with(8192, 8191, 8192),
       "the volume bitmap runs past the end of the volume"},
      {"a volume larger than the image", volume_with(280, 6, 65535),
       "the volume directory's header is damaged"},
      {"a bitmap past the volume", volume_with(280, 300, 280),
       "the volume directory's header is damaged"},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.what);
    Bytes bytes = disk.image;
    const std::string why =
        disk::put_program(disk::WritableDisk{bytes, disk::SectorOrder::prodos, true}, "NEW",
                          program_of_lines(3, "NEW"), disk::PutRules{true, false, {}})
            .detail;
    EXPECT_EQ(why, disk.why);
  }
  // Replacing a file whose index block points past the image frees nothing there.
  Bytes replaced = volume_with(280, 6, 280);
  // HELLO's index (block 15) names block 65,535 in its slot 200.
  replaced[15 * 512 + 200] = static_cast<char>(0xFF);
  replaced[15 * 512 + 456] = static_cast<char>(0xFF);
  EXPECT_EQ(disk::put_program(disk::WritableDisk{replaced, disk::SectorOrder::prodos, true},
                              "HELLO", program_of_lines(3, "NEW"), disk::PutRules{true, false, {}})
                .detail,
            "");
}

// A refusal an option of the front end lifts is a code naming the file, not a sentence: the
// front end words it with its own options.
TEST(PutProgram, ANameOnTheDiskIsACodeTheFrontEndWords) {
  Bytes bytes = volume_with(280, 6, 280);  // HELLO is on it
  const disk::PutResult taken =
      disk::put_program(disk::WritableDisk{bytes, disk::SectorOrder::prodos, true}, "hello",
                        program_of_lines(3, "NEW"), disk::PutRules{false, false, {}});
  EXPECT_EQ(taken.code, disk::PutResult::Code::name_taken);
  EXPECT_EQ(taken.detail, "HELLO");
  EXPECT_TRUE(disk::put_program(disk::WritableDisk{bytes, disk::SectorOrder::prodos, true}, "HELLO",
                                program_of_lines(3, "NEW"), disk::PutRules{true, false, {}})
                  .done());
}

}  // namespace
}  // namespace verdanix::doubles
