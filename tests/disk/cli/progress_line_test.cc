// The progress line of a long run on a terminal: shown only after the first second, no more
// than five times a second, each time over the last in place, and always taken away
// before anything else reaches the terminal.
#include "disk/cli/progress_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>

#include "disk/cli/disk_program.h"
#include "doubles/devices.h"
#include "platform/host_file_system.h"
#include "support/disk_run.h"
#include "support/sample_volumes.h"
#include "support/scratch_folder.h"

namespace verdanix::disk {
namespace {

using TextStream = doubles::StringStream;

constexpr std::int64_t kMs = 1'000'000;

class ProgressLineTest : public ::testing::Test {
 protected:
  std::string screen_;
  TextStream terminal_{screen_};
  doubles::FakeClock clock_;
  ProgressLine line_{terminal_, clock_};
};

TEST_F(ProgressLineTest, ComesAfterTheFirstSecondAndNoMoreOftenThanFiveTimesASecond) {
  clock_.now_ = 999 * kMs;
  line_.show("early");
  EXPECT_EQ(screen_, "");
  clock_.now_ = 1000 * kMs;
  line_.show("12 disk images");
  clock_.now_ = 1150 * kMs;
  line_.show("13 disk images");
  EXPECT_EQ(screen_, "\r12 disk images");
  clock_.now_ = 1200 * kMs;
  line_.show("9 disks");  // shorter: blanks over the rest, then the line again
  EXPECT_EQ(screen_, "\r12 disk images\r9 disks       \r9 disks");
}

TEST_F(ProgressLineTest, IsTakenAwayBeforeOtherOutputAndComesBackNoSooner) {
  std::string other;
  TextStream other_stream(other);
  StandardOutput& out = line_.clearing(other_stream);
  StandardOutput& err = line_.clearing(terminal_);
  out.write("quiet\n");
  EXPECT_EQ(screen_, "");  // nothing to take away
  clock_.now_ = 2000 * kMs;
  line_.show("progress");
  out.write("A -> a.axl\n");
  EXPECT_EQ(screen_, "\rprogress\r        \r");
  EXPECT_EQ(other, "quiet\nA -> a.axl\n");
  clock_.now_ = 2100 * kMs;
  line_.show("progress");
  err.write("a message\n");
  EXPECT_EQ(screen_, "\rprogress\r        \ra message\n");
  clock_.now_ = 2200 * kMs;
  line_.show("progress");
  line_.clear();
  line_.clear();
  EXPECT_EQ(screen_, "\rprogress\r        \ra message\n\rprogress\r        \r");
}

TEST_F(ProgressLineTest, NeverWrapsAnEightyColumnTerminal) {
  clock_.now_ = 5000 * kMs;
  line_.show(std::string(200, 'x'));
  EXPECT_EQ(screen_, "\r" + std::string(79, 'x'));
}

// The width is read at each redraw: the line is one short of it, and the blanks that take
// an older, longer line away reach no further than the terminal's width now.
TEST(ProgressLineWidth, IsCutToTheTerminalAsItIsAtEachRedraw) {
  std::string screen;
  TextStream terminal(screen);
  doubles::FakeClock clock;
  int columns = 30;
  ProgressLine line(terminal, clock, [&columns] { return columns; });
  clock.now_ = 2000 * kMs;
  line.show(std::string(50, 'x'));
  EXPECT_EQ(screen, "\r" + std::string(29, 'x'));
  columns = 10;  // made narrower
  clock.now_ = 2200 * kMs;
  line.show(std::string(5, 'y'));
  EXPECT_EQ(screen.substr(30), "\ryyyyy    \ryyyyy");
  columns = 0;  // no longer known: 80 columns
  clock.now_ = 2400 * kMs;
  line.show(std::string(100, 'z'));
  line.clear();
  EXPECT_EQ(screen.substr(46), "\r" + std::string(79, 'z') + "\r" + std::string(79, ' ') + "\r");
}

// A clock whose every reading is 300 ms after the one before: each disk of a run comes
// a moment later.
class SteppingClock final : public Clock {
 public:
  std::int64_t now_ns() override { return now_ += 300 * kMs; }
  void sleep_until_ns(std::int64_t) override {}

 private:
  std::int64_t now_ = 0;
};

// A run over a folder of disks with standard error a terminal, and with it not one.
TEST(ProgressOfARun, IsShownOnlyWhenStandardErrorIsATerminalAndNeverMixesWithLines) {
  doubles::ScratchFolder folder;
  std::filesystem::create_directory(folder.file("disks"));
  for (const char* name : {"a.dsk", "b.dsk", "c.dsk", "d.dsk", "e.dsk", "f.dsk"}) {
    folder.write(std::string("disks/") + name, doubles::dos_volume());
  }
  const std::unique_ptr<FileSystem> files = open_host_file_system();
  for (const bool terminal : {true, false}) {
    std::string out;
    std::string err;
    TextStream out_stream(out);
    TextStream err_stream(err);
    SteppingClock clock;
    const int status = run_disk_program(
        {"translate", folder.file("disks"), "-o", folder.file(terminal ? "tty" : "pipe")},
        {*files, out_stream, err_stream, nullptr, false, nullptr, &clock, terminal});
    EXPECT_EQ(status, 0);
    const std::string summary =
        "verdanix-disk: 6 disk images, 36 programs, 36 files written, 0 problems\n";
    if (!terminal) {
      EXPECT_EQ(err, summary);
      continue;
    }
    // Each progress line is written over with blanks before the next text.
    EXPECT_NE(err.find("\rverdanix-disk: 4 disk images, 24 programs so far..."), std::string::npos)
        << err;
    EXPECT_EQ(err.substr(err.size() - summary.size() - 1), "\r" + summary);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // Standard output is a file: its lines never take the line away, only the end does.
    const std::regex taken_away("\r +\r");
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), taken_away),
                            std::sregex_iterator()),
              1)
        << err;
  }
}

}  // namespace
}  // namespace verdanix::disk
