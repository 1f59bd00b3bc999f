// The file store against the in-memory file system: the refusals real files cannot give on
// demand, and the exact calls the store makes.
#include "files/file_store.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/failure.h"
#include "doubles/memory_file_system.h"

namespace verdanix {
namespace {

using doubles::MemoryFileSystem;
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
      {"too many open files", {Op::open_for_reading, 67}, 67, place::kOpenInput, nullptr},
      {"no room for the listing", {Op::open_for_replacing, 67}, 67, place::kOpenOutput, nullptr},
      {"listing held by another run",
       {Op::open_for_replacing, 70},
       70,
       place::kOpenOutput,
       nullptr},
      {"I/O error on read", {Op::read, 72}, 72, place::kReadInput, ""},
      {"listing cut refused", {Op::cut_to_empty, 72}, 72, place::kOpenOutput, ""},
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

TEST_F(FileStoreTest, TheInputIsOpenedForReadingOnlyOnce) {
  fs_.add_file("RO.BAS", "x", /*read_only=*/true);
  store_.open_input("RO.BAS");
  ASSERT_EQ(fs_.calls_of(Op::open_for_reading).size(), 1u);
  EXPECT_EQ(fs_.calls_of(Op::open_for_reading)[0].status, kFsOk);
  EXPECT_TRUE(fs_.calls_of(Op::open_for_replacing).empty());
  try {
    FileStore other(fs_);
    fs_.add_fault({Op::open_for_reading, 72});
    other.open_input("PROG.BAS");
    FAIL() << "the input opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 72);
    EXPECT_EQ(failure.place, place::kOpenInput);
  }
  EXPECT_EQ(fs_.calls_of(Op::open_for_reading).size(), 2u);  // nothing else is tried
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
  EXPECT_TRUE(fs_.calls_of(Op::open_for_replacing).empty());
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
  EXPECT_EQ(store_.read_input(4).view(), "0123");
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
  std::vector<std::string> writes;
  for (const MemoryFileSystem::Call& call : fs_.calls_of(Op::write)) {
    writes.push_back(call.written);
  }
  EXPECT_EQ(writes, (std::vector<std::string>{" 10  PRINT\x01\r\n", "\r\n"}));
  store_.close_all();
  EXPECT_EQ(fs_.file_bytes("PROG.axl"), " 10  PRINT\x01\r\n\r\n");
}

// The old listing is cut only once the input's bytes are held, so a read that fails leaves
// it as it was.
TEST(FileStoreOrderTest, TheListingIsCutOnlyAfterTheInputIsRead) {
  for (const bool read_fails : {false, true}) {
    SCOPED_TRACE(read_fails ? "the read fails" : "the read succeeds");
    MemoryFileSystem fs;
    fs.add_file("PROG.BAS", "0123456789");
    fs.add_file("PROG.axl", "old listing\r\n");
    if (read_fails) {
      fs.add_fault({Op::read, 72});
    }
    FileStore store(fs);
    const std::optional<Failure> failure = run_through(store);
    store.close_all_quietly();
    std::vector<Op> order;
    for (const MemoryFileSystem::Call& call : fs.calls()) {
      if (call.op != Op::inspect && call.op != Op::list_directory && call.op != Op::identity) {
        order.push_back(call.op);
      }
    }
    if (read_fails) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->number, 72);
      EXPECT_EQ(fs.file_bytes("PROG.axl"), "old listing\r\n");
      EXPECT_EQ(order, (std::vector<Op>{Op::open_for_reading, Op::open_for_replacing, Op::read,
                                        Op::close, Op::close}));
    } else {
      EXPECT_FALSE(failure.has_value());
      EXPECT_EQ(fs.file_bytes("PROG.axl"), "10 A\r\n20 B\r\n");
      EXPECT_EQ(order,
                (std::vector<Op>{Op::open_for_reading, Op::open_for_replacing, Op::read,
                                 Op::cut_to_empty, Op::write, Op::write, Op::close, Op::close}));
    }
  }
}

TEST_F(FileStoreTest, ALineIsNeverWrittenOverTheOldListing) {
  fs_.add_file("PROG.axl", "a much longer old listing");
  store_.open_output("PROG.axl");
  store_.write_line("10 A");
  store_.close_all();
  EXPECT_EQ(fs_.file_bytes("PROG.axl"), "10 A\r\n");
  EXPECT_EQ(fs_.calls_of(Op::cut_to_empty).size(), 1u);
}

}  // namespace
}  // namespace verdanix
