// The file store against the in-memory file system: the refusals real files cannot give on
// demand, and the exact calls the store makes.
#include "files/file_store.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/failure.h"
#include "doubles/memory_file_system.h"

namespace verdanix {
namespace {

using testing::MemoryFileSystem;
using Op = MemoryFileSystem::Op;

// The whole life of a run: open both, read, two lines, close. The Failure, if any.
std::optional<Failure> run_through(FileStore& store) {
  try {
    store.open_input("PROG.BAS");
    store.open_output("PROG.axl");
    store.read_input(32750);
    store.write_line("10 A");
    store.write_line("20 B");
    store.close_all();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

class FileStoreTest : public ::testing::Test {
 protected:
  FileStoreTest() { fs_.add_file("PROG.BAS", "0123456789"); }
  ~FileStoreTest() override { store_.close_all_quietly(); }

  MemoryFileSystem fs_;
  FileStore store_{fs_};
};

TEST(FileStoreFaultTest, EachRefusalHasItsNumberAndPlaceAndKeepsWhatWasWritten) {
  struct Case {
    const char* what;
    MemoryFileSystem::Fault fault;
    int number;
    int place;
    const char* listing;  // nullptr: no listing file at all
  };
  const Case cases[] = {
      {"too many open files", {Op::open_existing, 67}, 67, place::kOpenInput, nullptr},
      {"no room for the listing", {Op::create_or_truncate, 67}, 67, place::kOpenOutput, nullptr},
      {"I/O error on read", {Op::read, 72}, 72, place::kReadInput, ""},
      {"text cut by a full disk", {Op::write, 61, 2, "", 2}, 61, place::kWriteText, "10 A\r\n20"},
      {"line end taken in part", {Op::write, kFsOk, 1, "", 5}, 61, place::kWriteLineEnd, "10 A\r"},
      {"I/O error on write", {Op::write, 72, 2}, 72, place::kWriteText, "10 A\r\n"},
      {"listing close refused",
       {Op::close, 72, 0, "PROG.axl"},
       72,
       place::kCloseOutput,
       "10 A\r\n20 B\r\n"},
      {"input close refused",
       {Op::close, 57, 0, "PROG.BAS"},
       57,
       place::kCloseInput,
       "10 A\r\n20 B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.add_file("PROG.BAS", "0123456789");
    fs.add_fault(c.fault);
    FileStore store(fs);
    const std::optional<Failure> failure = run_through(store);
    store.close_all_quietly();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.number);
    EXPECT_EQ(failure->place, c.place);
    if (c.listing == nullptr) {
      EXPECT_FALSE(fs.exists("PROG.axl"));
    } else {
      EXPECT_EQ(fs.file_bytes("PROG.axl"), c.listing);
    }
    EXPECT_EQ(fs.file_bytes("PROG.BAS"), "0123456789");
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

TEST_F(FileStoreTest, ARefusedCloseLeavesTheListAndStopsTheClosing) {
  fs_.add_fault({Op::close, 72, 1});
  store_.open_input("PROG.BAS");
  store_.open_output("PROG.axl");
  try {
    store_.close_all();
    FAIL() << "the refused close was not reported";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 72);
    EXPECT_EQ(failure.place, place::kCloseOutput);
  }
  // The listing was closed first and only once; the input is still open.
  ASSERT_EQ(fs_.calls_of(Op::close).size(), 1u);
  EXPECT_EQ(fs_.calls_of(Op::close)[0].path, "PROG.axl");
  EXPECT_EQ(fs_.open_count(), 1u);
  store_.close_all();  // only the input is left to close
  EXPECT_EQ(fs_.calls_of(Op::close).size(), 2u);
  EXPECT_EQ(fs_.calls_of(Op::close)[1].path, "PROG.BAS");
}

TEST_F(FileStoreTest, QuietClosingIgnoresRefusalsAndClosesEverything) {
  fs_.add_fault({Op::close, 72});
  store_.open_input("PROG.BAS");
  store_.open_output("PROG.axl");
  store_.close_all_quietly();
  EXPECT_EQ(fs_.calls_of(Op::close).size(), 2u);
  EXPECT_EQ(fs_.open_count(), 0u);
}

TEST_F(FileStoreTest, InputAccessFallsBackFromReadWriteToReadOnly) {
  fs_.add_file("RO.BAS", "x", /*read_only=*/true);
  store_.open_input("RO.BAS");
  const auto opens = fs_.calls_of(Op::open_existing);
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[0].access, Access::read_write);
  EXPECT_EQ(opens[1].access, Access::write_only);
  EXPECT_EQ(opens[2].access, Access::read_only);
  EXPECT_EQ(opens[2].status, kFsOk);
  EXPECT_TRUE(fs_.calls_of(Op::create_or_truncate).empty());
}

TEST_F(FileStoreTest, InputRefusedThreeTimesFailsWithTheLastNumber) {
  fs_.add_fault({Op::open_existing, 70, 1});
  fs_.add_fault({Op::open_existing, 72, 2});
  fs_.add_fault({Op::open_existing, 67, 3});
  try {
    store_.open_input("PROG.BAS");
    FAIL() << "the input opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 67);
    EXPECT_EQ(failure.place, place::kOpenInput);
  }
}

TEST_F(FileStoreTest, AVanishedInputIsNeverCreated) {
  EXPECT_FALSE(store_.exists("GONE.BAS"));
  try {
    store_.open_input("GONE.BAS");
    FAIL() << "the input opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 76);
  }
  EXPECT_FALSE(fs_.exists("GONE.BAS"));
  EXPECT_TRUE(fs_.calls_of(Op::create_or_truncate).empty());
}

TEST_F(FileStoreTest, AFailingDirectoryListingIsAFailureNotANotFound) {
  fs_.add_fault({Op::list_directory, 72});
  try {
    store_.exists("prog.bas");  // no exact entry: the directory must be listed
    FAIL() << "the refused listing was not reported";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 72);
    EXPECT_EQ(failure.place, place::kExists);
  }
}

TEST_F(FileStoreTest, OneReadOfTheLimitAndNothingBeyond) {
  store_.open_input("PROG.BAS");
  EXPECT_EQ(store_.read_input(4).bytes(), "0123");
  ASSERT_EQ(fs_.calls_of(Op::read).size(), 1u);
  EXPECT_EQ(fs_.calls_of(Op::read)[0].size, 4u);
  try {
    store_.read_input(32751);
    FAIL() << "a read over the limit was made";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 15);
    EXPECT_EQ(failure.place, place::kReadInput);
  }
  EXPECT_EQ(fs_.calls_of(Op::read).size(), 1u);
}

TEST_F(FileStoreTest, EachLineIsOneWriteOfItsTextAndLineEndAndAnEmptyLineOnlyTheEnd) {
  store_.open_output("PROG.axl");
  store_.write_line(" 10  PRINT\x01");
  store_.write_line("");
  EXPECT_EQ(fs_.writes(), (std::vector<std::string>{" 10  PRINT\x01\r\n", "\r\n"}));
  store_.close_all();
  EXPECT_EQ(fs_.file_bytes("PROG.axl"), " 10  PRINT\x01\r\n\r\n");
}

TEST_F(FileStoreTest, SameFileIsRefusedBeforeAnythingIsOpenedForWriting) {
  fs_.add_hard_link("PROG.BAS", "LINK.AXL");
  fs_.add_symlink("SYM.AXL", "PROG.BAS");
  store_.open_input("PROG.BAS");
  for (const char* name : {"LINK.AXL", "sym.axl", "prog.bas"}) {
    try {
      store_.open_output(name);
      FAIL() << name << " opened over the input";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, 75) << name;
      EXPECT_EQ(failure.place, place::kSameFile) << name;
    }
  }
  EXPECT_TRUE(fs_.calls_of(Op::create_or_truncate).empty());
  EXPECT_EQ(fs_.file_bytes("PROG.BAS"), "0123456789");
}

}  // namespace
}  // namespace verdanix
