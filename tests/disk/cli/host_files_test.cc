// Outputs written whole or not at all, on a file system that refuses any call on demand.
#include "disk/cli/host_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "doubles/memory_file_system.h"

namespace verdanix::disk {
namespace {

using doubles::MemoryFileSystem;
using Op = MemoryFileSystem::Op;

const std::string kProgram("\x08\x08\x0A\x00\xBA\x00\x00\x00", 8);
const std::string kOldProgram("\x01\x08\x00\x00", 4);
const std::string kListing = " 10  PRINT \r\n";

std::vector<std::string> names_in(MemoryFileSystem& files, const std::string& folder) {
  std::vector<std::string> found;
  files.list_directory(folder, found);
  std::sort(found.begin(), found.end());
  return found;
}

class HostFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { files_.add_directory("OUT"); }
  std::string write(const std::string& path, OutputKind kind, const std::string& bytes) {
    return writer_.write(path, kind, bytes);
  }
  std::vector<std::string> names() { return names_in(files_, "OUT"); }

  MemoryFileSystem files_;
  HostFileWriter writer_{files_, FileIdentity{9, 9}};
};

TEST_F(HostFileWriterTest, ANewFileTakesItsNameOnlyOnceWholeAndUnflushed) {
  EXPECT_EQ(write("OUT/HELLO", OutputKind::program, kProgram), "");
  EXPECT_EQ(files_.file_bytes("OUT/HELLO"), kProgram);
  EXPECT_EQ(names(), std::vector<std::string>{"HELLO"});
  EXPECT_TRUE(files_.calls_of(Op::flush).empty());  // nothing old to lose
  const auto renames = files_.calls_of(Op::rename_temporary);
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0].path, "OUT/HELLO");
}

TEST_F(HostFileWriterTest, AReplacementIsFlushedBeforeItTakesTheName) {
  files_.add_file("OUT/HELLO", kOldProgram);
  EXPECT_EQ(write("OUT/HELLO", OutputKind::program, kProgram), "");
  EXPECT_EQ(files_.file_bytes("OUT/HELLO"), kProgram);
  ASSERT_EQ(files_.calls_of(Op::flush).size(), 1u);
  const auto& calls = files_.calls();
  const auto flush = std::find_if(calls.begin(), calls.end(),
                                  [](const auto& call) { return call.op == Op::flush; });
  const auto rename = std::find_if(
      calls.begin(), calls.end(), [](const auto& call) { return call.op == Op::rename_temporary; });
  EXPECT_LT(flush, rename);
}

// Each failure on the way leaves the old file byte for byte and no temporary file.
TEST_F(HostFileWriterTest, AnyFailureLeavesTheOldFileAndRemovesTheTemporaryOne) {
  const std::vector<MemoryFileSystem::Fault> faults = {
      {Op::write, 61, 1, "", 3},     // a full disk after three bytes
      {Op::write, kFsOk, 1, "", 0},  // a write that takes nothing
      {Op::flush, 72},
      {Op::close, 61},
      {Op::rename_temporary, 75},
      {Op::create_temporary, 61},
  };
  for (const auto& fault : faults) {
    MemoryFileSystem files;
    files.add_directory("OUT");
    files.add_file("OUT/HELLO", kOldProgram);
    files.add_fault(fault);
    HostFileWriter writer(files, FileIdentity{});
    SCOPED_TRACE(static_cast<int>(fault.op));
    EXPECT_NE(writer.write("OUT/HELLO", OutputKind::program, kProgram), "");
    EXPECT_EQ(files.file_bytes("OUT/HELLO"), kOldProgram);
    std::vector<std::string> left;
    files.list_directory("OUT", left);
    EXPECT_EQ(left, std::vector<std::string>{"HELLO"});
    EXPECT_EQ(files.open_count(), 0u);
  }
}

TEST_F(HostFileWriterTest, AFileOfTheOtherKindIsKept) {
  files_.add_file("OUT/A.axl", kProgram);
  files_.add_file("OUT/A", kListing);
  EXPECT_EQ(write("OUT/A.axl", OutputKind::listing, kListing),
            "it holds a program image, not a listing; kept");
  EXPECT_EQ(write("OUT/A", OutputKind::program, kProgram),
            "it holds text (a listing?), not a program image; kept");
  EXPECT_EQ(files_.file_bytes("OUT/A.axl"), kProgram);
  EXPECT_EQ(files_.file_bytes("OUT/A"), kListing);
  // Of the same kind, or empty, a file is replaced.
  files_.add_file("OUT/B.axl", "OLD\r\n");
  files_.add_file("OUT/B", "");
  EXPECT_EQ(write("OUT/B.axl", OutputKind::listing, kListing), "");
  EXPECT_EQ(write("OUT/B", OutputKind::program, kProgram), "");
  EXPECT_EQ(files_.file_bytes("OUT/B.axl"), kListing);
  EXPECT_EQ(files_.file_bytes("OUT/B"), kProgram);
}

TEST_F(HostFileWriterTest, NeitherAFolderNorAReadOnlyFileNorOnesOwnOutputIsReplaced) {
  files_.add_directory("OUT/DIR");
  files_.add_file("OUT/LOCKED", kOldProgram, true);
  EXPECT_NE(write("OUT/DIR", OutputKind::program, kProgram), "");
  EXPECT_NE(write("OUT/LOCKED", OutputKind::program, kProgram), "");
  EXPECT_EQ(files_.file_bytes("OUT/LOCKED"), kOldProgram);
  EXPECT_EQ(write("OUT/ONCE", OutputKind::program, kProgram), "");
  EXPECT_EQ(write("OUT/ONCE", OutputKind::program, kOldProgram),
            "this run wrote that file already; kept");
  EXPECT_EQ(files_.file_bytes("OUT/ONCE"), kProgram);
  EXPECT_EQ(names(), (std::vector<std::string>{"DIR", "LOCKED", "ONCE"}));
}

TEST_F(HostFileWriterTest, TheImageItselfIsNeverReplaced) {
  files_.add_file("OUT/IMAGE", kOldProgram);
  FileIdentity image;
  FileSystem::Handle handle = -1;
  ASSERT_EQ(files_.open_for_reading("OUT/IMAGE", handle), kFsOk);
  files_.identity(handle, image);
  files_.close(handle);
  HostFileWriter writer(files_, image);
  EXPECT_NE(writer.write("OUT/IMAGE", OutputKind::program, kProgram), "");
  EXPECT_EQ(files_.file_bytes("OUT/IMAGE"), kOldProgram);
}

// The image put changes, held open and locked while its new bytes take its place.
class HeldFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kImage = "OUT/D.DSK";
  const std::string old_ = std::string(4096, 'o');
  const std::string new_ = std::string(4096, 'n');

  void SetUp() override { files_.add_file(kImage, old_); }
  std::string replace() {
    FileSystem::Handle held = -1;
    EXPECT_EQ(files_.open_for_replacing(kImage, FileIdentity{}, held), kFsOk);
    const std::string why = replace_held_file(files_, kImage, held, old_, new_);
    if (held != -1) {
      files_.close(held);
    }
    return why;
  }
  std::vector<std::string> names() { return names_in(files_, "OUT"); }

  // The file of two names held through its second one.
  FileSystem::Handle held_other() {
    FileSystem::Handle held = -1;
    EXPECT_EQ(files_.open_for_replacing("OUT/OTHER.DSK", FileIdentity{}, held), kFsOk);
    return held;
  }

  MemoryFileSystem files_;
};

TEST_F(HeldFileTest, OneNameTakesANewFileMadeLikeTheOldOneAndRenamedOverTheHeldFileOnly) {
  EXPECT_EQ(replace(), "");
  EXPECT_EQ(files_.file_bytes(kImage), new_);
  EXPECT_EQ(names(), std::vector<std::string>{"D.DSK"});
  const auto& calls = files_.calls();
  const auto given = std::find_if(calls.begin(), calls.end(),
                                  [](const auto& call) { return call.op == Op::give_facts_of; });
  const auto written = std::find_if(calls.begin(), calls.end(),
                                    [](const auto& call) { return call.op == Op::write; });
  EXPECT_LT(given, written);  // never a moment with the bytes and the umask's mode
  EXPECT_EQ(files_.calls_of(Op::rename_temporary_over).size(), 1u);
}

TEST_F(HeldFileTest, AnyFailureOnTheWayLeavesTheImageAndNoTemporaryFile) {
  struct Case {
    const char* what;
    MemoryFileSystem::Fault fault;
    const char* told;
  };
  const Case cases[] = {
      {"owner refused", {Op::give_facts_of, 75}, "could not have its owner and group"},
      {"disk full", {Op::write, 61, 1, "", 100}, "the disk is full"},
      {"flush refused", {Op::flush, 72}, "could not read or write it"},
      {"name moved", {Op::rename_temporary_over, kFsNameMoved}, "leads to another file now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    files_ = std::move(fresh);
    files_.add_file(kImage, old_);
    files_.add_fault(c.fault);
    EXPECT_NE(replace().find(c.told), std::string::npos) << c.what;
    EXPECT_EQ(files_.file_bytes(kImage), old_);
    EXPECT_EQ(names(), std::vector<std::string>{"D.DSK"});
    EXPECT_EQ(files_.open_count(), 0u);
  }
}

TEST_F(HeldFileTest, ANameGivenToAnotherFileMeanwhileIsNeverRenamedOver) {
  FileSystem::Handle held = -1;
  ASSERT_EQ(files_.open_for_replacing(kImage, FileIdentity{}, held), kFsOk);
  files_.add_file(kImage, "another file");  // the name now leads elsewhere
  EXPECT_NE(replace_held_file(files_, kImage, held, old_, new_).find("another file now"),
            std::string::npos);
  files_.close(held);
  EXPECT_EQ(files_.file_bytes(kImage), "another file");
  EXPECT_EQ(names(), std::vector<std::string>{"D.DSK"});
}

TEST_F(HeldFileTest, AFileOfTwoNamesIsWrittenInPlaceWithACopyBesideItUntilDone) {
  files_.add_link(kImage, "OUT/OTHER.DSK");
  EXPECT_EQ(replace(), "");
  EXPECT_EQ(files_.file_bytes("OUT/OTHER.DSK"), new_);
  EXPECT_EQ(names(), (std::vector<std::string>{"D.DSK", "OTHER.DSK"}));
  EXPECT_TRUE(files_.calls_of(Op::rename_temporary_over).empty());
  const auto copies = files_.calls_of(Op::write);
  ASSERT_FALSE(copies.empty());
  EXPECT_EQ(copies[0].written, old_);  // the old bytes kept first
  EXPECT_EQ(files_.calls_of(Op::remove_temporary).size(), 1u);
}

TEST_F(HeldFileTest, AFileOfTwoNamesWhoseWriteFailsIsPutBackOrLeftAlone) {
  files_.add_link(kImage, "OUT/OTHER.DSK");
  files_.add_fault({Op::overwrite, 61});
  EXPECT_NE(replace().find("cannot write it in place"), std::string::npos);
  EXPECT_EQ(files_.file_bytes("OUT/OTHER.DSK"), old_);
  EXPECT_EQ(names(), (std::vector<std::string>{"D.DSK", "OTHER.DSK"}));

  files_.add_fault({Op::create_temporary, 75, 2});
  EXPECT_NE(replace().find("cannot keep a copy beside it"), std::string::npos);
  EXPECT_EQ(files_.calls_of(Op::overwrite).size(), 1u);  // never written without the copy

  FileSystem::Handle other = held_other();
  files_.add_file(kImage, "another file");  // the name now leads elsewhere
  EXPECT_NE(replace_held_file(files_, kImage, other, old_, new_).find("another file now"),
            std::string::npos);
  files_.close(other);
  EXPECT_EQ(files_.file_bytes("OUT/OTHER.DSK"), old_);
  EXPECT_EQ(files_.file_bytes(kImage), "another file");
}

}  // namespace
}  // namespace verdanix::disk
