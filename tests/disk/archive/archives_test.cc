// The archive readers on bytes in memory: NuFX's CRCs, headers cut anywhere and ShrinkIt's
// LZW framing, a Binary II file's headers, squeeze's damage, and a zip's end records.
#include <gtest/gtest.h>

#include "disk/archive/binary_two/binary_two.h"
#include "disk/archive/binary_two/squeeze.h"
#include "disk/archive/file_volume.h"
#include "disk/archive/nufx/nufx.h"
#include "disk/archive/open_archive.h"
#include "disk/archive/zip_archive.h"
#include "doubles/memory_file_system.h"
#include "support/image_writer.h"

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

using doubles::put_word;

// A NuFX archive of one record: a stored data fork under the record's own (old-style)
// name, its parts parted by `separator`.
std::string one_record_nufx(const std::string& name = "HELLO", const std::string& data = "HELLO",
                            char separator = '/', std::uint16_t thread_kind = 0) {
  doubles::NufxRecord record{name, data, thread_kind};
  record.separator = separator;
  return doubles::nufx_archive({record});
}

std::shared_ptr<FileArchive> read_nufx(const std::string& archive, std::string& why) {
  return NufxArchive::open(std::make_shared<OwnedByteSource>(archive), UnpackRoom{1 << 20}, why);
}

// Each record of the tests' own writer read back: its name (after the record's attributes
// or in a filename thread with room to spare), type, aux type, data and whether it is a disk.
TEST(Nufx, RecordsReadAsTheyWereWritten) {
  doubles::NufxRecord fork{"GAMES:HELLO", "10 PRINT", 0};
  fork.separator = ':';
  fork.file_type = 0xFC;
  fork.aux = 0x0801;
  fork.name_thread = true;
  fork.name_room = 20;
  fork.version = 3;
  const std::string blocks(4 * 512, 'B');
  doubles::NufxRecord disk_record{"DISK", blocks, 1};
  disk_record.version = 3;
  const doubles::NufxRecord old_style{"PLAIN", "TEXT", 0};
  std::string why;
  const auto read = read_nufx(doubles::nufx_archive({fork, disk_record, old_style}), why);
  ASSERT_NE(read, nullptr) << why;
  EXPECT_TRUE(read->problems().empty());
  struct Expected {
    const char* name;
    std::string data;
    int file_type;
    std::uint32_t aux;
    bool holds_disk;
  };
  const Expected expected[] = {{"GAMES/HELLO", "10 PRINT", 0xFC, 0x0801, false},
                               {"DISK", blocks, 0x06, 4, true},
                               {"PLAIN", "TEXT", 0x06, 0x2000, false}};
  ASSERT_EQ(read->members().size(), std::size(expected));
  for (std::size_t index = 0; index < std::size(expected); ++index) {
    const ArchivedFile& member = read->members()[index];
    SCOPED_TRACE(member.name);
    EXPECT_EQ(member.name, expected[index].name);
    EXPECT_EQ(member.length, expected[index].data.size());
    EXPECT_EQ(member.file_type, expected[index].file_type);
    EXPECT_EQ(member.aux, expected[index].aux);
    EXPECT_EQ(member.holds_disk, expected[index].holds_disk);
    EXPECT_FALSE(member.unread);
    std::string bytes;
    ASSERT_TRUE(read->unpack(index, bytes, why)) << why;
    EXPECT_EQ(bytes, expected[index].data);
  }
}

// A record whose header's CRC fails is passed over, told by name; the records after it
// are read. A data thread whose CRC fails, or whose format no reader here knows, gives no
// bytes; the second is a code on the member, for the front end to word.
TEST(Nufx, DamageAndAnUnknownFormatAreTold) {
  doubles::NufxRecord damaged{"DAMAGED", "XXXX", 0};
  doubles::NufxRecord changed{"CHANGED", "YYYY", 0};
  changed.version = 3;
  doubles::NufxRecord unknown{"SQUEEZED", "ZZZZ", 0};
  unknown.format = 5;
  std::string archive = doubles::nufx_archive({damaged, changed, unknown});
  archive[archive.find("DAMAGED") - 40] ^= 1;  // the access flags, inside its header's CRC
  archive[archive.find("YYYY")] = 'y';         // the data, outside it
  std::string why;
  const auto read = read_nufx(archive, why);
  ASSERT_NE(read, nullptr) << why;
  EXPECT_EQ(read->problems(),
            std::vector<std::string>{"DAMAGED: its NuFX record header is damaged (CRC); not read"});
  ASSERT_EQ(read->members().size(), 2U);
  EXPECT_EQ(read->members()[0].name, "CHANGED");
  EXPECT_FALSE(read->open_member(0, why));
  EXPECT_EQ(why, "its CRC does not match: damaged");
  const ArchivedFile& squeezed = read->members()[1];
  EXPECT_EQ(squeezed.unread.what, Unread::nufx_format);
  EXPECT_EQ(squeezed.unread.detail, 5U);
  EXPECT_FALSE(read->open_member(1, why));
}

// A record may have 64 threads, not more: one with more ends the walk (where the next
// record starts cannot be trusted), told once. A disk record's length is its blocks of 512
// bytes whatever block size an early archiver wrote; only the six bytes "NuFile" with
// their high bits start an archive.
TEST(Nufx, LimitsAndEarlyArchiversHeadersAreReadAsTheFormatSays) {
  for (const std::uint32_t threads : {64U, 65U}) {
    doubles::NufxRecord record{"THREADS", "DATA"};
    record.messages = threads - 1;
    std::string why;
    const auto read = read_nufx(doubles::nufx_archive({record, {"NEXT", "MORE"}}), why);
    ASSERT_NE(read, nullptr) << why;
    EXPECT_EQ(read->members().size(), threads == 64 ? 2U : 0U) << threads;
    EXPECT_EQ(read->problems(),
              threads == 64 ? std::vector<std::string>{}
                            : std::vector<std::string>{"NuFX record 1: its header is damaged"})
        << threads;
  }
  for (const std::uint16_t block_size : {512, 256, 2}) {
    doubles::NufxRecord record{"DISK", std::string(4 * 512, 'B'), 1};
    record.block_size = block_size;
    std::string archive = doubles::nufx_archive({record});
    std::string why;
    const auto read = read_nufx(archive, why);
    ASSERT_NE(read, nullptr) << why;
    ASSERT_EQ(read->members().size(), 1U);
    EXPECT_EQ(read->members()[0].length, 4U * 512) << block_size;
  }
  std::string almost = one_record_nufx();
  almost[5] = static_cast<char>(almost[5] ^ 0x80);
  EXPECT_TRUE(is_nufx(one_record_nufx()));
  EXPECT_FALSE(is_nufx(almost));
}

// A thread compressed with deflate (format 6) is read, and no code says otherwise.
TEST(Nufx, ADeflatedThreadIsRead) {
  const std::string data = "10 PRINT";
  // A zlib stream of one stored block, the last: its length and the length's complement.
  std::string zlib("\x78\x01\x01\0\0\0\0", 7);
  put_word(zlib, 3, static_cast<std::uint32_t>(data.size()), 2);
  put_word(zlib, 5, static_cast<std::uint32_t>(~data.size() & 0xFFFF), 2);
  zlib += data;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : data) {
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) {
    zlib += static_cast<char>((adler >> shift) & 0xFF);
  }
  doubles::NufxRecord record{"DEFLATED", zlib};
  record.format = 6;
  record.unpacked_length = data.size();
  std::string why;
  const auto read = read_nufx(doubles::nufx_archive({record}), why);
  ASSERT_NE(read, nullptr) << why;
  ASSERT_EQ(read->members().size(), 1U) << (read->problems().empty() ? "" : read->problems()[0]);
  EXPECT_FALSE(read->members()[0].unread);
  std::string bytes;
  ASSERT_TRUE(read->unpack(0, bytes, why)) << why;
  EXPECT_EQ(bytes, data);
}

// Cut at any byte, the archive is refused or read up to the cut, and each cut is named.
TEST(Nufx, AnArchiveCutAnywhereIsToldWhereNeverReadPast) {
  const std::string whole = one_record_nufx();
  struct Cut {
    std::size_t at;
    const char* why;      ///< why the archive is refused; null when it opens
    const char* problem;  ///< the one problem its records give, "" for none
  };
  const Cut cuts[] = {
      {6, "NuFX: no master header", ""},
      {8, "NuFX: no master header", ""},
      {20, "NuFX: no master header", ""},
      {47, "NuFX: no master header", ""},
      {48, nullptr, "NuFX record 1: missing or damaged (the archive claims more)"},
      {48 + 59, nullptr, "NuFX record 1: missing or damaged (the archive claims more)"},
      {48 + 60, nullptr, "NuFX record 1: its threads reach past the end of the file"},
      {48 + 63 + 15, nullptr, "NuFX record 1: its threads reach past the end of the file"},
      {whole.size() - 1, nullptr, "NuFX record 1: a thread reaches past the end of the file"},
      {whole.size(), nullptr, ""},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.at);
    std::string why;
    const auto read = NufxArchive::open(std::make_shared<OwnedByteSource>(whole.substr(0, cut.at)),
                                        UnpackRoom{1 << 20}, why);
    if (cut.why != nullptr) {
      EXPECT_EQ(read, nullptr);
      EXPECT_EQ(why, cut.why);
      continue;
    }
    ASSERT_NE(read, nullptr) << why;
    const bool whole_read = std::string_view(cut.problem).empty();
    EXPECT_EQ(read->problems(),
              whole_read ? std::vector<std::string>{} : std::vector<std::string>{cut.problem});
    ASSERT_EQ(read->members().size(), whole_read ? 1U : 0U);
    if (whole_read) {
      EXPECT_EQ(read->members()[0].name, "HELLO");
      EXPECT_EQ(read->members()[0].file_type, 0x06);
      EXPECT_EQ(read->members()[0].aux, 0x2000U);
      std::string bytes;
      ASSERT_TRUE(read->unpack(0, bytes, why)) << why;
      EXPECT_EQ(bytes, "HELLO");
    }
  }
  // And at every other byte: refused, or one member or one problem, never more.
  for (std::size_t at = 0; at <= whole.size(); ++at) {
    std::string why;
    const auto read = NufxArchive::open(std::make_shared<OwnedByteSource>(whole.substr(0, at)),
                                        UnpackRoom{1 << 20}, why);
    EXPECT_EQ(read == nullptr, at < 48) << at;
    EXPECT_EQ(read ? read->members().size() + read->problems().size() : 1U, 1U) << at;
  }
  std::string damaged = whole;
  damaged[30] = static_cast<char>(damaged[30] ^ 1);
  std::string why;
  EXPECT_EQ(
      NufxArchive::open(std::make_shared<MemoryByteSource>(damaged), UnpackRoom{1 << 20}, why),
      nullptr);
  EXPECT_EQ(why, "NuFX: its master header is damaged (CRC)");
}

// A record's path is parted by its own separator, a printable one; a blank is no separator.
TEST(Nufx, ARecordsPathIsPartedByItsOwnSeparator) {
  struct Path {
    const char* stored;
    char separator;
    const char* read;
  };
  const Path paths[] = {{"GAMES:HELLO", ':', "GAMES/HELLO"},
                        {"MY PROG", ' ', "MY PROG"},
                        {"A:B", '\x7F', "A:B"},
                        {"A:B", '\0', "A:B"}};
  for (const Path& path : paths) {
    std::string why;
    const auto read = NufxArchive::open(
        std::make_shared<OwnedByteSource>(one_record_nufx(path.stored, "X", path.separator)),
        UnpackRoom{1 << 20}, why);
    ASSERT_NE(read, nullptr) << why;
    ASSERT_EQ(read->members().size(), 1U);
    EXPECT_EQ(read->members()[0].name, path.read) << path.stored;
  }
}

// Only a data fork or a disk image is a record's data; a resource fork, or a kind no
// reader knows, is not.
TEST(Nufx, OnlyADataForkOrADiskImageIsARecordsData) {
  struct Kind {
    std::uint32_t kind;
    bool member;
  };
  for (const Kind kind : {Kind{0, true}, Kind{1, true}, Kind{2, false}, Kind{0x0100, false}}) {
    std::string why;
    const auto read = NufxArchive::open(
        std::make_shared<OwnedByteSource>(one_record_nufx("HELLO", "HELLO", '/', kind.kind)),
        UnpackRoom{1 << 20}, why);
    ASSERT_NE(read, nullptr) << why;
    ASSERT_EQ(read->members().size(), kind.member ? 1U : 0U) << kind.kind;
    if (kind.member) {
      EXPECT_EQ(read->members()[0].holds_disk, kind.kind == 1);
    }
  }
}

// Bytes in memory whose reads past `readable` fail, as a file's can; the largest read
// asked for is kept.
class WatchedSource final : public ByteSource {
 public:
  WatchedSource(std::string bytes, std::uint64_t readable)
      : bytes_(std::move(bytes)), readable_(readable) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    largest_read = std::max(largest_read, count);
    return offset + count <= readable_ && MemoryByteSource(bytes_).read(offset, out, count);
  }
  std::size_t largest_read = 0;

 private:
  std::string bytes_;
  std::uint64_t readable_;
};

// The directory is read without the data after it: a record of a 200 KB file costs a read
// of its headers. A member whose bytes then cannot be read is told so.
TEST(Nufx, HeadersAreReadWithoutTheDataAndADataReadThatFailsIsTold) {
  const std::string data(200 * 1024, 'D');
  const std::string nufx = one_record_nufx("BIG", data);
  const auto source = std::make_shared<WatchedSource>(nufx, nufx.size() - 1);
  std::string why;
  const auto read = NufxArchive::open(source, UnpackRoom{1 << 20}, why);
  ASSERT_NE(read, nullptr) << why;
  ASSERT_EQ(read->members().size(), 1U);
  EXPECT_EQ(read->members()[0].length, data.size());
  EXPECT_LT(source->largest_read, 1024U);
  std::string bytes;
  EXPECT_FALSE(read->unpack(0, bytes, why));
  EXPECT_EQ(why, "its bytes could not be read");
  EXPECT_EQ(bytes, "");
}

// LZW threads cut inside a chunk's header or inside a run: each told, none read past its end.
// LZW/1 starts with the CRC, both then give a volume number and the delimiter ($DB).
TEST(Nufx, LzwCutInsideAChunkOrARunIsRefused) {
  const std::string lzw1_start("\x00\x00\xFE\xDB", 4);
  const std::string lzw2_start("\xFE\xDB", 2);
  struct Cut {
    const char* what;
    int version;
    std::string thread;
    std::uint64_t length;
    const char* why;  ///< empty: the thread gives `length` As
  };
  const Cut cuts[] = {
      {"LZW/2, ten As as one run", 2,
       lzw2_start + std::string("\x03\x00\xDB"
                                "A\x09",
                                5),
       10, ""},
      {"LZW/2, cut in a chunk's first word", 2, lzw2_start + "\x03", 10, "LZW: cut short"},
      {"LZW/2, cut in an LZW chunk's length word", 2, lzw2_start + "\x00\x90\x10", 10,
       "LZW: cut short"},
      {"LZW/2, an LZW chunk shorter than its header", 2,
       lzw2_start + std::string("\x00\x90\x03\x00", 4), 10, "LZW: cut short"},
      {"LZW/2, a run cut after its byte", 2,
       lzw2_start + std::string("\x03\x00"
                                "AA\xDB"
                                "A",
                                6),
       3, "LZW: damaged runs"},
      {"LZW/2, a run cut after its delimiter", 2,
       lzw2_start + std::string("\x02\x00"
                                "A\xDB",
                                4),
       2, "LZW: damaged runs"},
      {"LZW/1, a run cut after its byte", 1,
       lzw1_start + std::string("\x02\x00\x00\xDB"
                                "A",
                                5),
       2, "LZW: damaged runs"},
      {"LZW/1, cut in a chunk's header", 1, lzw1_start + std::string("\x02\x00", 2), 2,
       "LZW: cut short"},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    std::string out;
    std::string why;
    const bool read = unpack_shrinkit(cut.thread, cut.version, cut.length, out, why);
    EXPECT_EQ(why, cut.why);
    EXPECT_EQ(read, std::string_view(cut.why).empty());
    if (read) {
      EXPECT_EQ(out, std::string(cut.length, 'A'));
    }
  }
}

// More than memory keeps goes to a scratch file; one that fails is told, not lost. The
// chunks are stored as they are (no runs, no LZW), so the packed bytes pass what the
// reader holds at once.
TEST(Nufx, ManyChunksReadWholeAndAScratchFileThatFailsIsTold) {
  constexpr std::size_t kChunks = 768;  // 3 MiB
  std::string thread = "\xFE\xDB";
  std::string expected;
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk) {
    std::string bytes(4096, static_cast<char>(chunk * 7));
    bytes[chunk % 4096] = 'X';
    thread += std::string("\x00\x10", 2) + bytes;  // 4,096 bytes, no LZW
    expected += bytes;
  }
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    doubles::MemoryFileSystem files;
    if (fails) {  // full, and what it holds cannot be read back into memory
      files.add_fault({doubles::MemoryFileSystem::Op::write, 61, 3});
      files.add_fault({doubles::MemoryFileSystem::Op::read_at, 72});
    }
    MemoryByteSource source(thread);
    UnpackedBytes out(UnpackRoom{32 << 20, &files});
    std::string why;
    EXPECT_EQ(unpack_shrinkit(source, 0, thread.size(), 2, expected.size(), out, why), !fails);
    EXPECT_EQ(why,
              fails ? "LZW: its unpacked bytes could not be written to a scratch file (61)" : "");
    EXPECT_EQ(files.scratch_count(), 1U);
    if (!fails) {
      EXPECT_TRUE(whole_of(*out.finish()) == expected);
    }
  }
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

// A zip of members named HELLO holding "HELLO, WORLD", with what its end record, directory
// and headers are made to say.
struct ZipCase {
  const char* what;
  std::string zip;
  const char* why;              ///< why it is refused; empty when it opens
  std::size_t members = 1;      ///< how many HELLOs it then has
  const char* member_why = "";  ///< why the first cannot be read; empty when it is
};

std::string zip_of_hello(const std::string& comment = "", const std::string& extra = "") {
  return doubles::zip_stored({{"HELLO", "HELLO, WORLD", extra, ""}}, comment);
}

// The zip with a zip64 end-record locator before its end record, pointing at the file's
// first byte (where no zip64 end record is), and the end record's member counts made `count`.
std::string with_lying_locator(std::string zip, std::uint32_t count) {
  const std::size_t end = zip.size() - 22;
  std::string locator(20, '\0');
  put_word(locator, 0, 0x07064B50, 4);
  put_word(locator, 8, 0, 4);  // the file's first byte: a local header, not a zip64 end
  put_word(locator, 16, 1, 4);
  put_word(zip, end + 8, count, 2);
  put_word(zip, end + 10, count, 2);
  return zip.insert(end, locator);
}

// A directory entry's length of $FFFFFFFF, the real one in the zip64 extra field that
// follows an extended-timestamp field.
std::string zip64_after_timestamp() {
  const std::string extra("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
  std::string zip64(12, '\0');
  put_word(zip64, 0, 0x0001, 2);
  put_word(zip64, 2, 8, 2);
  put_word(zip64, 4, 12, 4);
  std::string zip = zip_of_hello("", extra + zip64);
  const std::size_t entry = zip.find("PK\x01\x02");
  put_word(zip, entry + 24, 0xFFFFFFFF, 4);
  return zip;
}

// A directory entry that makes its member 100 bytes longer than the file could hold.
std::string longer_than_the_file() {
  std::string zip = zip_of_hello();
  const std::size_t entry = zip.find("PK\x01\x02");
  put_word(zip, entry + 20, static_cast<std::uint32_t>(zip.size() + 100), 4);
  return zip;
}

// An encrypted member, or one compressed with a method not read here, is a code on the
// member (encryption told first) and gives no bytes; the other members read.
TEST(Zip, WhatIsNotReadIsACodeOnTheMember) {
  std::string zip = doubles::zip_stored({{"LOCKED", "DATA", "", ""},
                                         {"SHRUNK", "DATA", "", ""},
                                         {"BOTH", "DATA", "", ""},
                                         {"PLAIN", "DATA", "", ""}});
  std::size_t entry = zip.find("PK\x01\x02");
  put_word(zip, entry + 8, 1, 2);  // encrypted
  entry = zip.find("PK\x01\x02", entry + 1);
  put_word(zip, entry + 10, 1, 2);  // shrunk
  entry = zip.find("PK\x01\x02", entry + 1);
  put_word(zip, entry + 8, 1, 2);
  put_word(zip, entry + 10, 12, 2);  // encrypted, and bzip2
  std::string why;
  const auto read =
      ZipArchive::open(std::make_shared<OwnedByteSource>(zip), UnpackRoom{1 << 20}, why);
  ASSERT_NE(read, nullptr) << why;
  ASSERT_EQ(read->members().size(), 4U);
  const UnreadFeature expected[] = {
      {Unread::zip_encrypted}, {Unread::zip_method, 1}, {Unread::zip_encrypted}, {}};
  for (std::size_t index = 0; index < 4; ++index) {
    const ArchivedFile& member = read->members()[index];
    SCOPED_TRACE(member.name);
    EXPECT_EQ(member.unread.what, expected[index].what);
    EXPECT_EQ(member.unread.detail, expected[index].detail);
    EXPECT_EQ(read->open_member(index, why) != nullptr, !expected[index]);
  }
}

TEST(Zip, EndRecordsAndExtraFieldsAreFoundWhereTheFormatPutsThem) {
  const ZipCase cases[] = {
      {"a plain zip", zip_of_hello(), ""},
      {"a comment of 255 bytes", zip_of_hello(std::string(255, 'c')), ""},
      {"a comment of 256 bytes", zip_of_hello(std::string(256, 'c')), ""},
      {"a comment of 65,535 bytes", zip_of_hello(std::string(65535, 'c')), ""},
      {"a comment holding an end record's signature",
       zip_of_hello(std::string("PK\x05\x06", 4) + std::string(300, 'c')), ""},
      {"a comment cut short", zip_of_hello(std::string(300, 'c')).substr(0, 200),
       "zip: no end of its directory (cut short?)"},
      {"a zip64 length after another extra field", zip64_after_timestamp(), ""},
      {"a locator to nothing, the count not needing it", with_lying_locator(zip_of_hello(), 1), ""},
      {"a locator to nothing, only the count $FFFF", with_lying_locator(zip_of_hello(), 0xFFFF),
       "zip: its zip64 end record is not where its locator says"},
      // The end record is looked for in the last 65,577 bytes: its own, the longest comment,
      // and a zip64 locator's.
      {"65,577 bytes in all", zip_of_hello(std::string(65577 - 120, 'c')), ""},
      {"65,578 bytes in all", zip_of_hello(std::string(65578 - 120, 'c')), ""},
      {"65,560 bytes in all", zip_of_hello(std::string(65560 - 120, 'c')), ""},
      {"a member's comment of 300 bytes before the next member",
       doubles::zip_stored({{"HELLO", "HELLO, WORLD", "", std::string(300, 'm')},
                            {"HELLO", "HELLO, WORLD", "", ""}}),
       "", 2},
      {"a local header that is not there", "XX" + zip_of_hello().substr(2), "", 1,
       "its local header is not where the directory says"},
      {"a member longer than the file", longer_than_the_file(), "", 1,
       "its data reaches past the end of the file"},
  };
  for (const ZipCase& zip_case : cases) {
    SCOPED_TRACE(zip_case.what);
    std::string why;
    const auto read = ZipArchive::open(std::make_shared<MemoryByteSource>(zip_case.zip),
                                       UnpackRoom{1 << 20}, why);
    if (!std::string_view(zip_case.why).empty()) {
      EXPECT_EQ(read, nullptr);
      EXPECT_EQ(why, zip_case.why);
      continue;
    }
    ASSERT_NE(read, nullptr) << why;
    EXPECT_TRUE(read->problems().empty());
    ASSERT_EQ(read->members().size(), zip_case.members);
    for (std::size_t member = 0; member < zip_case.members; ++member) {
      EXPECT_EQ(read->members()[member].name, "HELLO");
      EXPECT_EQ(read->members()[member].length, 12U);
      std::string bytes;
      why.clear();
      EXPECT_EQ(read->unpack(member, bytes, why), std::string_view(zip_case.member_why).empty());
      EXPECT_EQ(why, member == 0 ? zip_case.member_why : "");
      EXPECT_EQ(bytes, why.empty() ? "HELLO, WORLD" : "");
    }
  }
}

// A catalog entry the archive's volume never gave (a bad id) is refused, never read.
std::string binary_two_of_hello() {
  std::string header(128, '\0');
  header.replace(0, 3, "\x0AGL");
  header[4] = static_cast<char>(0xFC);
  header[18] = 2;
  header[20] = 5;
  header[23] = 5;
  header.replace(24, 5, "HELLO");
  return header + "HELLO" + std::string(123, '\0');
}

// Each kind told apart by its own signature and opened with its own reader, a gzip file of
// one unpacked first with the unpacking asked for; bytes no kind claims are no archive.
TEST(OpenArchive, EachKindIsRecognisedAndOpenedAndAGzipOneUnpacked) {
  const struct {
    const char* label;
    std::string bytes;
    ArchiveKind kind;
  } archives[] = {
      {"NuFX", one_record_nufx(), ArchiveKind::nufx},
      {"Binary II", binary_two_of_hello(), ArchiveKind::binary_two},
      {"zip", zip_of_hello(), ArchiveKind::zip},
  };
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.label);
    MemoryByteSource bytes(archive.bytes);
    EXPECT_TRUE(holds_archive(bytes));
    std::string why;
    const OpenedArchive opened =
        open_archive(std::make_shared<MemoryByteSource>(archive.bytes), UnpackRoom{1 << 20}, why);
    ASSERT_TRUE(opened.archive) << why;
    EXPECT_EQ(opened.kind, archive.kind);
    ASSERT_EQ(opened.archive->members().size(), 1U);
    EXPECT_EQ(opened.archive->members()[0].name, "HELLO");
  }
  const std::string zeros(143360, '\0');
  MemoryByteSource floppy(zeros);
  EXPECT_FALSE(holds_archive(floppy));
  // A gzip file of a zip: the unpacked bytes are asked for, and a refusal is what is told.
  const std::string gzip = doubles::gzip_stored(zip_of_hello());
  std::uint64_t asked = 0;
  std::string why;
  const OpenedArchive refused =
      open_archive(std::make_shared<MemoryByteSource>(gzip), UnpackRoom{1 << 20}, why,
                   [&](std::uint64_t bytes, std::string& why_not) {
                     asked = bytes;
                     why_not = "too much";
                     return false;
                   });
  EXPECT_FALSE(refused.archive);
  EXPECT_EQ(why, "too much");
  EXPECT_EQ(asked, zip_of_hello().size());
  const OpenedArchive unpacked =
      open_archive(std::make_shared<MemoryByteSource>(gzip), UnpackRoom{1 << 20}, why);
  ASSERT_TRUE(unpacked.archive) << why;
  EXPECT_EQ(unpacked.kind, ArchiveKind::zip);
}

// A self-extracting file is the NuFX archive after the program that unpacks it, read to
// where the file ends: a thread cut short by the end is told.
TEST(OpenArchive, ASelfExtractingFileIsTheNufxArchiveAfterItsProgram) {
  const std::string sea = std::string(kSelfExtractingArchiveAt, 'P') + one_record_nufx();
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut short" : "whole");
    const auto source =
        std::make_shared<OwnedByteSource>(cut ? sea.substr(0, sea.size() - 1) : sea);
    EXPECT_TRUE(holds_archive(*source));
    std::string why;
    const OpenedArchive opened = open_archive(source, UnpackRoom{1 << 20}, why);
    ASSERT_TRUE(opened.archive) << why;
    EXPECT_EQ(opened.kind, ArchiveKind::nufx);
    if (cut) {
      EXPECT_EQ(
          opened.archive->problems(),
          std::vector<std::string>{"NuFX record 1: a thread reaches past the end of the file"});
      continue;
    }
    std::string bytes;
    ASSERT_TRUE(opened.archive->unpack(0, bytes, why)) << why;
    EXPECT_EQ(bytes, "HELLO");
  }
}

TEST(FileVolume, AnEntryNotInTheArchiveIsRefused) {
  std::string why;
  const std::shared_ptr<FileArchive> archive = NufxArchive::open(
      std::make_shared<OwnedByteSource>(one_record_nufx()), UnpackRoom{1 << 20}, why);
  ASSERT_NE(archive, nullptr) << why;
  FileVolume volume(ArchiveKind::nufx, archive, {{"HELLO", 0xFC, 0x0801, 5, 0}});
  const VolumeCatalog catalog = volume.read_catalog();
  ASSERT_EQ(catalog.entries.size(), 1U);
  EXPECT_EQ(volume.read_file(catalog.entries[0]).bytes, "HELLO");
  CatalogEntry stranger = catalog.entries[0];
  stranger.id = 1;
  const StoredFile file = volume.read_file(stranger);
  EXPECT_EQ(file.problem, "it is not in this archive");
  EXPECT_EQ(file.bytes, "");
  EXPECT_EQ(volume.read_program(stranger).problem, "it is not in this archive");
}

}  // namespace
}  // namespace verdanix::disk
