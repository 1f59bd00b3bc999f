// The archive readers on bytes in memory: NuFX's CRCs and ShrinkIt's LZW/1 framing, a
// Binary II file's headers, and squeeze's damage.
#include <gtest/gtest.h>

#include "disk/archive/binary_two.h"
#include "disk/archive/nufx.h"
#include "disk/archive/squeeze.h"

namespace verdanix::disk {
namespace {

TEST(Nufx, CrcsAreTheTwoItUses) {
  // The check values of CRC-16/XMODEM (from 0) and CRC-16/IBM-3740 (from $FFFF).
  EXPECT_EQ(crc16("123456789", 0), 0x31C3);
  EXPECT_EQ(crc16("123456789", 0xFFFF), 0x29B1);
}

// An LZW/1 thread whose one chunk the run-length coder made small and LZW left alone:
// its CRC, volume number and delimiter, then the chunk's length and a flag of 0.
TEST(Nufx, Lzw1ChunksWithoutLzwAreRunLengthDecoded) {
  std::string runs =
      "\xDB"
      "A"
      "\x09";  // ten As
  for (int run = 0; run < 15; ++run) {
    runs += std::string("\xDB\x00\xFF", 3);  // 256 zeros each
  }
  runs += std::string("\xDB\x00\xF5", 3);  // the last 246 zeros of the 4 KB chunk
  // The CRC is of the whole chunk, the padding after the ten As too.
  const std::uint16_t crc = crc16(std::string(10, 'A') + std::string(4086, '\0'), 0);
  std::string thread = {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8), '\xFE', '\xDB'};
  thread += {static_cast<char>(runs.size()), 0, 0};
  thread += runs;
  std::string out;
  std::string why;
  ASSERT_TRUE(unpack_shrinkit(thread, 1, 10, out, why)) << why;
  EXPECT_EQ(out, std::string(10, 'A'));
  EXPECT_FALSE(unpack_shrinkit(thread.substr(0, thread.size() - 2), 1, 4096, out, why));
  EXPECT_FALSE(why.empty());
  thread[0] = static_cast<char>(thread[0] ^ 1);  // a CRC that does not fit
  EXPECT_FALSE(unpack_shrinkit(thread, 1, 10, out, why));
  EXPECT_EQ(why, "LZW/1: its CRC does not match: damaged");
}

TEST(BinaryTwo, HeadersGiveEachFileWithItsTypeAndAux) {
  std::string archive;
  const std::string program("\x01\x08\x0A\x00\x80\x00\x00\x00", 8);
  for (int file = 0; file < 2; ++file) {
    std::string header(128, '\0');
    header.replace(0, 3, "\x0AGL");
    header[4] = static_cast<char>(file == 0 ? 0xFC : 0x06);
    header[5] = 0x01;
    header[6] = 0x08;
    header[18] = 2;
    header[20] = static_cast<char>(program.size());
    header[23] = 4;
    header.replace(24, 4, file == 0 ? "PROG" : "TOOL");
    header[127] = static_cast<char>(1 - file);
    archive += header + program + std::string(120, '\0');
  }
  std::string why;
  const auto read =
      BinaryTwoArchive::open(std::make_shared<MemoryByteSource>(archive), UnpackRoom{1 << 20}, why);
  ASSERT_TRUE(read) << why;
  ASSERT_EQ(read->members().size(), 2u);
  EXPECT_EQ(read->members()[0].name, "PROG");
  EXPECT_EQ(read->members()[0].file_type, 0xFC);
  EXPECT_EQ(read->members()[1].aux, 0x0801u);
  std::string bytes;
  ASSERT_TRUE(read->unpack(1, bytes, why));
  EXPECT_EQ(bytes, program);
  // Cut short: the second file's data is missing, and said so.
  const auto short_read = BinaryTwoArchive::open(
      std::make_shared<MemoryByteSource>(std::string_view(archive).substr(0, 3 * 128 + 4)),
      UnpackRoom{1 << 20}, why);
  ASSERT_TRUE(short_read);
  EXPECT_FALSE(short_read->unpack(1, bytes, why));
  // A file longer than the limit is refused; a list that never ends stops at 256 files.
  const auto small_room =
      BinaryTwoArchive::open(std::make_shared<MemoryByteSource>(archive), UnpackRoom{7}, why);
  ASSERT_TRUE(small_room);
  EXPECT_FALSE(small_room->unpack(0, bytes, why));
  EXPECT_EQ(why, "more than 7 bytes, more than any disk or program");
  std::string endless;
  for (int file = 0; file < 300; ++file) {
    endless += archive.substr(0, 128);  // each says another follows, with no data of its own
  }
  for (std::size_t header = 0; header < endless.size(); header += 128) {
    endless[header + 20] = 0;  // an empty file
    endless[header + 127] = 1;
  }
  const auto many =
      BinaryTwoArchive::open(std::make_shared<MemoryByteSource>(endless), UnpackRoom{1 << 20}, why);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->members().size(), 256U);
}

// A squeezed run of `count` As: the tree's four symbols two bits each (A 00, $90 01, the
// count 10, stop 11), so the codes are one byte, $D8.
std::string squeezed_run(int count, std::uint16_t sum, int third_child = 2,
                         const std::string& name = "RUN", int nodes = 3) {
  auto word = [](int value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  };
  std::string bytes = "\x76\xFF" + word(sum) + name + std::string(1, '\0') + word(nodes);
  bytes += word(1) + word(third_child);           // node 0
  bytes += word(-('A' + 1)) + word(-(0x90 + 1));  // node 1
  bytes += word(-(count + 1)) + word(-257);       // node 2
  return bytes + "\xD8";
}

TEST(Squeeze, UndoesHuffmanThenRunsAndRefusesWhatIsDamaged) {
  const std::uint16_t sum = 200 * 'A';
  struct Case {
    const char* label;
    std::string stream;
    std::uint64_t limit;
    std::string why;  ///< empty: 200 As come out
  };
  const Case cases[] = {
      {"a run of 200", squeezed_run(200, sum), 1000, ""},
      {"a sum that does not fit", squeezed_run(200, sum + 1), 1000,
       "squeezed: its checksum does not match: damaged"},
      {"more than it may give", squeezed_run(200, sum), 100, "squeezed: holds more than 100 bytes"},
      {"a child past the tree", squeezed_run(200, sum, 3), 1000, "squeezed: damaged"},
      {"no signature", "\x76\xFE" + squeezed_run(200, sum).substr(2), 1000,
       "squeezed: no squeeze header"},
      {"cut in its tree", squeezed_run(200, sum).substr(0, 14), 1000, "squeezed: damaged"},
      {"no name", squeezed_run(200, sum, 2, ""), 1000, ""},
      {"more nodes than bytes and stop", squeezed_run(200, sum, 2, "RUN", 257), 1000,
       "squeezed: damaged"},
  };
  for (const Case& squeeze_case : cases) {
    MemoryByteSource source(squeeze_case.stream);
    UnpackedBytes out(UnpackRoom{squeeze_case.limit, nullptr});
    std::string why;
    const bool done = unsqueeze(source, 0, source.size(), out, why);
    EXPECT_EQ(why, squeeze_case.why) << squeeze_case.label;
    EXPECT_EQ(done, squeeze_case.why.empty()) << squeeze_case.label;
    if (done) {
      EXPECT_EQ(whole_of(*out.finish()), std::string(200, 'A')) << squeeze_case.label;
    }
  }
}

}  // namespace
}  // namespace verdanix::disk
