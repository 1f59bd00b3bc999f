// Where an image's bytes come from: memory, or a file read with positioned reads that may
// each give less than asked; and a window of sectors over either.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"
#include "disk/image/window_store.h"
#include "doubles/memory_file_system.h"

namespace verdanix::disk {
namespace {

const std::string kTen = "0123456789";

struct ReadCase {
  std::uint64_t offset;
  std::size_t count;
  bool ok;
};

// Reads within the ten bytes succeed, up to and including an empty read at the very end.
const ReadCase kReads[] = {
    {0, 10, true}, {9, 1, true},   {10, 0, true},  {3, 4, true},
    {9, 2, false}, {0, 11, false}, {11, 0, false}, {0xFFFFFFFFFFFFFFFFULL, 1, false},
};

TEST(MemoryByteSource, ReadsOnlyWhatIsThere) {
  MemoryByteSource source(kTen);
  EXPECT_EQ(source.size(), 10U);
  for (const ReadCase& read : kReads) {
    std::string out(read.count, '-');
    EXPECT_EQ(source.read(read.offset, reinterpret_cast<std::uint8_t*>(out.data()), read.count),
              read.ok)
        << read.offset << " " << read.count;
    if (read.ok) {
      EXPECT_EQ(out, kTen.substr(static_cast<std::size_t>(read.offset), read.count));
    }
  }
}

TEST(ByteSource, ReadsUpToWhatIsThere) {
  MemoryByteSource source(kTen);
  EXPECT_EQ(source.read_up_to(0, 4), "0123");
  EXPECT_EQ(source.read_up_to(7, 4), "789");
  EXPECT_EQ(source.read_up_to(9, 100), "9");
  EXPECT_EQ(source.read_up_to(10, 4), "");
  EXPECT_EQ(source.read_up_to(11, 4), "");
  EXPECT_EQ(source.read_up_to(0, 0), "");
}

// A file whose positioned reads give at most three bytes each, and fail where asked.
class PiecemealFile : public doubles::MemoryFileSystem {
 public:
  FsStatus read_at(Handle /*handle*/, std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                   std::size_t& received) override {
    ++reads_;
    received = 0;
    if (offset >= refuse_from_) {
      return failure::kAccessDenied;
    }
    if (offset >= end_) {
      return kFsOk;
    }
    received = std::min<std::size_t>({size, 3, static_cast<std::size_t>(end_ - offset)});
    std::copy_n(kTen.begin() + static_cast<std::ptrdiff_t>(offset), received, buffer);
    return kFsOk;
  }

  std::uint64_t end_ = 10;  ///< where the file really ends, whatever size it was said to have
  std::uint64_t refuse_from_ = 100;
  int reads_ = 0;
};

TEST(FileByteSource, AsksAgainForTheRestOfAShortRead) {
  PiecemealFile file;
  FileByteSource source(file, 3, 10);
  std::string out(8, '-');
  ASSERT_TRUE(source.read(1, reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  EXPECT_EQ(out, "12345678");
  EXPECT_EQ(file.reads_, 3);
  for (const ReadCase& read : kReads) {
    std::string bytes(read.count, '-');
    EXPECT_EQ(source.read(read.offset, reinterpret_cast<std::uint8_t*>(bytes.data()), read.count),
              read.ok)
        << read.offset << " " << read.count;
  }
}

// A file that ends before the size it was said to have, or refuses a read, gives nothing.
TEST(FileByteSource, FailsWhenTheFileEndsEarlyOrRefuses) {
  PiecemealFile file;
  file.end_ = 6;
  FileByteSource shorter(file, 3, 10);
  std::string out(8, '-');
  EXPECT_FALSE(shorter.read(0, reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  EXPECT_EQ(shorter.read_up_to(2, 8), "");
  file.end_ = 10;
  file.refuse_from_ = 4;
  FileByteSource refusing(file, 3, 10);
  EXPECT_FALSE(refusing.read(0, reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  EXPECT_EQ(refusing.read_up_to(0, 4), "0123");
}

// Three sectors and a half from byte 100 of the file: whole sectors only, from the start of
// the window.
TEST(WindowStore, ReadsWholeSectorsFromItsOffset) {
  std::string file(100 + 3 * 256 + 128, '\0');
  for (std::size_t sector = 0; sector < 3; ++sector) {
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(100 + sector * 256), 256,
                static_cast<char>('A' + sector));
  }
  MemoryByteSource source(file);
  WindowStore store(source, 100, 3 * 256 + 128);
  EXPECT_EQ(store.sector_count(), 3U);
  std::string out(2 * 256, '-');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  ASSERT_EQ(store.read(1, 2, bytes), ReadResult::ok);
  EXPECT_EQ(out, std::string(256, 'B') + std::string(256, 'C'));
  EXPECT_EQ(store.read(2, 2, bytes), ReadResult::outside);
  EXPECT_EQ(store.read(3, 1, bytes), ReadResult::outside);
  EXPECT_EQ(store.read(3, 0, bytes), ReadResult::outside);
  EXPECT_EQ(store.read(2, 0, bytes), ReadResult::ok);
  // A window said to be longer than the file holds fails where the file ends.
  WindowStore longer(source, 100, 4 * 256);
  EXPECT_EQ(longer.read(3, 1, bytes), ReadResult::read_error);
}

}  // namespace
}  // namespace verdanix::disk

namespace verdanix::disk {
namespace {

TEST(WindowByteSource, ReadsOnlyItsOwnStretchOfTheWhole) {
  const auto whole = std::make_shared<MemoryByteSource>(kTen);
  WindowByteSource window(whole, 3, 4);
  EXPECT_EQ(window.size(), 4U);
  EXPECT_EQ(window.read_up_to(0, 10), "3456");
  EXPECT_EQ(window.read_up_to(2, 10), "56");
  std::uint8_t byte = 0;
  EXPECT_FALSE(window.read(4, &byte, 1));  // the whole goes on; the window does not
  // A window claiming more than the whole holds is cut to it.
  EXPECT_EQ(WindowByteSource(whole, 8, 100).read_up_to(0, 100), "89");
  EXPECT_EQ(WindowByteSource(whole, 11, 1).size(), 0U);
}

std::string pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t at = 0; at < length; ++at) {
    bytes[at] = static_cast<char>((at * 7 + at / 251) & 0xFF);
  }
  return bytes;
}

struct UnpackCase {
  const char* what;
  std::size_t length;
  std::optional<doubles::MemoryFileSystem::Fault> fault;
  bool in_scratch;      ///< the bytes end in a scratch file
  const char* problem;  ///< empty: every byte unpacked
  std::optional<doubles::MemoryFileSystem::Fault> second_fault = std::nullopt;
};

using Fault = doubles::MemoryFileSystem::Fault;
using Op = doubles::MemoryFileSystem::Op;

const UnpackCase kUnpacks[] = {
    {"a floppy's worth stays in memory", 143360, std::nullopt, false, ""},
    {"up to 1 MiB stays in memory", UnpackedBytes::kKeptInMemory, std::nullopt, false, ""},
    {"past it, a scratch file", UnpackedBytes::kKeptInMemory + 1, std::nullopt, true, ""},
    {"no scratch file to be had: memory", 3 << 20, Fault{Op::open_scratch, 75}, false, ""},
    {"the scratch file full: memory from then on", 3 << 20, Fault{Op::write, 61, 2}, false, ""},
    {"the scratch file full after a part of a piece", 3 << 20, Fault{Op::write, 61, 2, "", 5000},
     false, ""},
    {"full, and what it holds cannot be read back", 3 << 20, Fault{Op::write, 61, 2}, true,
     "its unpacked bytes could not be written to a scratch file (61)", Fault{Op::read_at, 72}},
    // The move to the scratch file comes with the very last piece, and fails.
    {"the scratch file refusing what memory held", UnpackedBytes::kKeptInMemory + 1,
     Fault{Op::write, 61, 1}, false, ""},
    {"a write that takes part, the rest written after", 3 << 20,
     Fault{Op::write, kFsOk, 1, "", 1000}, true, ""},
    {"writes that take nothing and say no more: memory", 3 << 20, Fault{Op::write, kFsOk, 0, "", 0},
     false, ""},
};

TEST(UnpackedBytes, KeepsFewBytesInMemoryAndManyInAScratchFileThatGoesWithItsReader) {
  for (const UnpackCase& unpack : kUnpacks) {
    SCOPED_TRACE(unpack.what);
    doubles::MemoryFileSystem files;
    for (const auto& fault : {unpack.fault, unpack.second_fault}) {
      if (fault) {
        files.add_fault(*fault);
      }
    }
    const std::string bytes = pattern(unpack.length);
    UnpackedBytes out(UnpackRoom{32 << 20, &files});
    bool appended = true;
    // In uneven pieces, as an inflater hands them on.
    for (std::size_t at = 0; at < bytes.size() && appended; at += 40000) {
      appended = out.append(std::string_view(bytes).substr(at, 40000));
    }
    const bool unpacked = std::string_view(unpack.problem).empty();
    EXPECT_EQ(appended, unpacked) << out.problem();
    EXPECT_EQ(out.problem(), unpack.problem);
    EXPECT_EQ(files.scratch_count(), unpack.in_scratch ? 1U : 0U);
    EXPECT_LE(files.calls_of(Op::open_scratch).size(), 1U);  // one refusal is enough
    if (!unpacked) {
      EXPECT_FALSE(out.append("x"));  // nothing goes on after a refusal
      continue;
    }
    std::shared_ptr<ByteSource> source = out.finish();
    EXPECT_EQ(whole_of(*source), bytes);
    source.reset();
    EXPECT_EQ(files.scratch_count(), 0U);
  }
}

TEST(UnpackedBytes, RefusesBytesPastItsLimitAndEverythingAfter) {
  UnpackedBytes out(UnpackRoom{10, nullptr});
  EXPECT_TRUE(out.append("0123456789"));
  EXPECT_FALSE(out.append("x"));
  EXPECT_TRUE(out.over_limit());
  EXPECT_EQ(out.problem(), "holds more than 10 bytes");
  EXPECT_FALSE(out.append(""));
}

}  // namespace
}  // namespace verdanix::disk
