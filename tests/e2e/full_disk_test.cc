// A real full disk at every byte of a small listing: the program runs under a file-size
// limit of N bytes for every N up to the listing's size. It must end with failure 61 (or 0
// when the whole listing fits) at the place of the write it was in, a line's text (103) or
// its CR LF (104), and leave exactly the first N bytes of the listing, the bytes the system
// accepted.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_runner.h"
#include "support/scratch_folder.h"

namespace verdanix {
namespace {

// Three lines: 10 GOTO 10, 20 A = 5, and an empty statement.
const std::string kImage(
    "\x01\x08\x0a\x00\xab\x31\x30\x00"
    "\x01\x08\x14\x00\x41\xd0\x35\x00"
    "\x01\x08\x1e\x00\x00"
    "\x00\x00",
    23);
const std::string kListing = " 10  GOTO 10\r\n 20 A = 5\r\n 30 \r\n";

TEST(FullDisk, TheListingHoldsExactlyTheBytesAccepted) {
  doubles::ScratchFolder directory;
  directory.write("P.BAS", kImage);
  for (std::size_t limit = 0; limit <= kListing.size() + 1; ++limit) {
    directory.remove("P.axl");
    doubles::ProgramStart start;
    start.directory = directory.path();
    start.arguments = {"P.BAS"};
    start.file_size_limit = limit;
    const doubles::ProgramRun run = doubles::run_program(start);
    const bool fits = limit >= kListing.size();
    const bool in_line_end = !fits && (kListing[limit] == '\r' || kListing[limit] == '\n');
    EXPECT_FALSE(run.timed_out) << limit;
    EXPECT_EQ(fits ? 0 : 61, run.status) << "file-size limit " << limit;
    const std::string in_words =
        "verdanix: P.BAS: cannot write P.axl: the disk is full (or the file is over the size "
        "limit)\n";
    EXPECT_EQ(fits          ? ""
              : in_line_end ? "verdanix: Error 61 at pgm-ctr: 104\n" + in_words
                            : "verdanix: Error 61 at pgm-ctr: 103\n" + in_words,
              run.standard_error)
        << "file-size limit " << limit;
    EXPECT_EQ(kListing.substr(0, limit), directory.read("P.axl")) << "file-size limit " << limit;
  }
}

}  // namespace
}  // namespace verdanix
