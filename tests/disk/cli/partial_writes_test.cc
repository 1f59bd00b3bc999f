// The whole run on a file system in memory whose writes take less than they are given:
// each output goes on from where the last write stopped, and one that cannot be finished
// is not written at all while the others are.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "basic/applesoft/listing.h"
#include "disk/cli/disk_program.h"
#include "doubles/memory_file_system.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

using Op = MemoryFileSystem::Op;

// The memory file system with the positioned reads and sizes an image is read through.
class ImageFileSystem final : public MemoryFileSystem {
 public:
  FsStatus open_for_reading(const std::string& path, Handle& handle) override {
    const FsStatus status = MemoryFileSystem::open_for_reading(path, handle);
    if (status == kFsOk) {
      contents_[handle] = file_bytes(path);
    }
    return status;
  }
  FsStatus read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                   std::size_t& received) override {
    const std::string& bytes = contents_.at(handle);
    received = offset < bytes.size() ? std::min<std::size_t>(size, bytes.size() - offset) : 0;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), received, buffer);
    return kFsOk;
  }
  FsStatus size(Handle handle, std::uint64_t& bytes) override {
    bytes = contents_.at(handle).size();
    return kFsOk;
  }

 private:
  std::map<Handle, std::string> contents_;
};

class Text final : public StandardOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  std::string text_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult run(ImageFileSystem& files, const std::vector<std::string>& arguments) {
  Text out;
  Text err;
  RunResult result;
  result.status = disk::run_disk_program(arguments, {files, out, err});
  result.out = out.text_;
  result.err = err.text_;
  return result;
}

struct WriteCase {
  const char* label;
  MemoryFileSystem::Fault fault;
  int failed_file;  ///< the program (from 0) that is not written, or -1
};

const WriteCase kWrites[] = {
    {"the first write takes 100 bytes", {Op::write, kFsOk, 1, "", 100}, -1},
    {"every write takes 7 bytes", {Op::write, kFsOk, 0, "", 7}, -1},
    {"the second write takes 10 bytes, then the disk is full", {Op::write, 61, 2, "", 10}, 1},
    {"the third write takes nothing", {Op::write, kFsOk, 3, "", 0}, 2},
};

class PartialWrites : public ::testing::TestWithParam<WriteCase> {
 protected:
  void SetUp() override {
    files_.add_file("disk.dsk", dos_volume());
    files_.add_directory("OUT");
    files_.add_fault(GetParam().fault);
  }
  // The names in OUT, sorted: the outputs and nothing else.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    files_.list_directory("OUT", found);
    std::sort(found.begin(), found.end());
    return found;
  }
  void expect_outputs(const RunResult& result, const std::string& extension, bool listing) {
    const std::vector<Program> programs = dos_programs();
    std::vector<std::string> expected_names;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const std::string path = "OUT/" + programs[i].host_name + extension;
      SCOPED_TRACE(path);
      if (static_cast<int>(i) == GetParam().failed_file) {
        EXPECT_FALSE(files_.exists(path));
        EXPECT_NE(result.err.find(": " + programs[i].apple_name + ": cannot write " + path +
                                  ": the disk is full (or the file is over the size limit)\n"),
                  std::string::npos)
            << result.err;
        continue;
      }
      const Bytes& bytes = programs[i].bytes;
      EXPECT_EQ(files_.file_bytes(path), listing ? listing_text(bytes).text : bytes);
      expected_names.push_back(programs[i].host_name + extension);
    }
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names(), expected_names);  // no temporary file left behind
    EXPECT_EQ(result.status, GetParam().failed_file < 0 ? 0 : 1) << result.err;
    EXPECT_EQ(files_.open_count(), 0U);
  }

  ImageFileSystem files_;
};

TEST_P(PartialWrites, EachProgramIsWrittenWholeOrNotAtAll) {
  const RunResult result = run(files_, {"extract", "disk.dsk", "-o", "OUT"});
  expect_outputs(result, "", false);
  // What the writes took, one after another, is each program once.
  std::string taken;
  for (const MemoryFileSystem::Call& call : files_.calls_of(Op::write)) {
    taken += call.written;
  }
  std::string whole;
  const std::vector<Program> programs = dos_programs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Bytes& bytes = programs[i].bytes;
    const int failed = GetParam().failed_file;
    whole += static_cast<int>(i) == failed ? bytes.substr(0, failed == 1 ? 10 : 0) : bytes;
  }
  EXPECT_EQ(taken, whole);
}

TEST_P(PartialWrites, EachListingIsWrittenWholeOrNotAtAll) {
  const RunResult result = run(files_, {"translate", "disk.dsk", "-o", "OUT"});
  expect_outputs(result, ".axl", true);
}

INSTANTIATE_TEST_SUITE_P(Faults, PartialWrites, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return "fault_" + std::to_string(info.index); });

// The walk hands the file it opened to the disk's run: each disk file is opened once, and
// closed once its run is over. Where the opened file cannot be told apart, the run opens it
// again and says why it cannot read it, as it always did.
TEST(OpenedOnce, EachDiskFileOfAFolderIsOpenedOnceAndClosed) {
  ImageFileSystem files;
  files.add_file("DISKS/a.dsk", dos_volume());
  files.add_file("DISKS/b.dsk", dos_volume());
  const RunResult result = run(files, {"catalog", "DISKS"});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* path : {"DISKS/a.dsk", "DISKS/b.dsk"}) {
    const auto opens = std::count_if(files.calls().begin(), files.calls().end(),
                                     [&](const MemoryFileSystem::Call& call) {
                                       return call.op == Op::open_for_reading && call.path == path;
                                     });
    EXPECT_EQ(opens, 1) << path;
  }
  EXPECT_EQ(files.open_count(), 0U);
}

TEST(OpenedOnce, AFileThatCannotBeToldApartIsOpenedAgainAndTheReasonTold) {
  ImageFileSystem files;
  files.add_file("a.dsk", dos_volume());
  files.add_fault({Op::identity, 5});
  const RunResult result = run(files, {"catalog", "a.dsk"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("a.dsk: cannot read it: "), std::string::npos) << result.err;
  EXPECT_EQ(files.calls_of(Op::open_for_reading).size(), 2U);
  EXPECT_EQ(files.open_count(), 0U);
}

}  // namespace
}  // namespace verdanix::doubles
