#include "translate/translation_run.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "doubles/devices.h"
#include "doubles/memory_file_system.h"
#include "doubles/run_rig.h"

namespace verdanix {
namespace {

using doubles::ExitCalled;
using doubles::MemoryFileSystem;
using doubles::RecordingDisplay;

// Tokenised program bytes: each record a link, its line number, the statement bytes and
// 0, then the zero link.
std::string program(const std::vector<std::pair<int, std::string>>& lines) {
  std::string image;
  for (const auto& [number, statement] : lines) {
    image += "\x01\x08";
    image.push_back(static_cast<char>(number & 0xFF));
    image.push_back(static_cast<char>(number >> 8));
    image += statement;
    image.push_back('\0');
  }
  image.append(2, '\0');
  return image;
}

// A program of `count` one-row lines numbered 1, 2, ... reading "LINE k".
std::string numbered_program(int count) {
  std::vector<std::pair<int, std::string>> lines;
  for (int k = 1; k <= count; ++k) {
    lines.emplace_back(k, "LINE" + std::to_string(k));
  }
  return program(lines);
}

// Notes what the screen showed each time a piece reached the listing file.
class ObservedFileSystem : public MemoryFileSystem {
 public:
  FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                 std::size_t& accepted) override {
    screens_at_writes.push_back(display->screen_text());
    return MemoryFileSystem::write(handle, bytes, size, accepted);
  }
  const RecordingDisplay* display = nullptr;
  std::vector<std::vector<std::string>> screens_at_writes;
};

// The whole run, with what the screen showed at each write.
struct RunRig : doubles::RunRig<ObservedFileSystem> {
  explicit RunRig(std::string arguments = "", bool terminal = true)
      : doubles::RunRig<ObservedFileSystem>(std::move(arguments), terminal) {
    file_system.display = &display;
  }

  /// For each listing line "LINE k", the row it was first shown on and whether the header
  /// stood on row 1 then.
  std::vector<int> rows_of_lines(int count) const {
    std::vector<int> rows(count + 1, 0);
    for (const ScreenFrame& frame : display.frames) {
      for (int row = 1; row <= 24; ++row) {
        const std::string text = RecordingDisplay::row_text(frame, row);
        if (text.rfind(" ", 0) == 0 && text.find(" LINE") != std::string::npos) {
          const int k = std::stoi(text.substr(text.find("LINE") + 4));
          if (k <= count && rows[k] == 0) {
            rows[k] = row;
          }
        }
      }
    }
    return rows;
  }
};

const std::string kTitleRow = std::string(29, ' ') + "Verdanix - Version 1.0";

TEST(TranslationRun, TranslatesAProgramNamedOnTheCommandLine) {
  RunRig rig("PROG.BAS");
  std::string image = program({{10,
                                "\xAB"
                                "10"}});
  image.resize(100, '\x55');  // filler after the zero link is never decoded
  rig.file_system.add_file("PROG.BAS", image);

  EXPECT_EQ(0, rig.run());
  EXPECT_EQ(" 10  GOTO 10\r\n", rig.file_system.file_bytes("PROG.axl"));
  const std::vector<std::string> screen = rig.display.screen_text();
  ASSERT_EQ(6u, screen.size());
  EXPECT_EQ(kTitleRow, screen[0]);
  EXPECT_EQ("Processing  100  bytes from PROG.BAS to PROG.axl", screen[2]);
  EXPECT_EQ(" 10  GOTO 10", screen[3]);
  EXPECT_EQ("", screen[4]);
  EXPECT_EQ("DONE", screen[5]);
  EXPECT_EQ(1, rig.speaker.tones_started);
  EXPECT_EQ(0u, rig.file_system.open_count()) << "every file closed";
  EXPECT_EQ(7, rig.display.last_frame.cursor_row) << "the cursor ends under DONE";
  EXPECT_TRUE(rig.display.given_back);
}

TEST(TranslationRun, EachLineIsShownBeforeItIsWritten) {
  RunRig rig("P");
  rig.file_system.add_file("P", numbered_program(3));
  ASSERT_EQ(0, rig.run());
  ASSERT_EQ(3u, rig.file_system.screens_at_writes.size()) << "one write per line";
  for (int k = 1; k <= 3; ++k) {
    const std::vector<std::string>& screen = rig.file_system.screens_at_writes[k - 1];
    EXPECT_EQ(" " + std::to_string(k) + " LINE" + std::to_string(k), screen.back());
  }
}

TEST(TranslationRun, PagesHold19LinesThen21WithTheNameOnTheCommandLine) {
  RunRig rig("P.BAS");
  rig.display.keep_frames = true;
  rig.file_system.add_file("P.BAS", numbered_program(70));
  ASSERT_EQ(0, rig.run());
  const std::vector<int> rows = rig.rows_of_lines(70);
  EXPECT_EQ(4, rows[1]);
  EXPECT_EQ(22, rows[19]);
  EXPECT_EQ(2, rows[20]) << "the screen was cleared and the header shown on row 1";
  EXPECT_EQ(22, rows[40]);
  EXPECT_EQ(2, rows[41]);
  EXPECT_EQ(2, rows[62]);
  EXPECT_EQ(
      "Processing  " + std::to_string(numbered_program(70).size()) + "  bytes from P.BAS to P.axl",
      rig.display.row_text(1));
}

TEST(TranslationRun, PagesHold17LinesWithTheNameFromThePrompt) {
  RunRig rig;
  rig.display.keep_frames = true;
  rig.keyboard.type("p.bas\r");
  rig.file_system.add_file("p.bas", numbered_program(20));
  ASSERT_EQ(0, rig.run());
  const std::vector<int> rows = rig.rows_of_lines(20);
  EXPECT_EQ(6, rows[1]);
  EXPECT_EQ(22, rows[17]);
  EXPECT_EQ(2, rows[18]);
}

TEST(TranslationRun, LinesLongerThanARowShortenThePage) {
  RunRig rig("P");
  rig.display.keep_frames = true;
  std::vector<std::pair<int, std::string>> lines;
  for (int k = 1; k <= 30; ++k) {
    // Line 3 takes two rows; line 5 exactly 80 characters (so it is followed by an empty
    // row).
    std::string statement = "LINE" + std::to_string(k);
    if (k == 3)
      statement += std::string(90, 'x');
    if (k == 5)
      statement += std::string(80 - 3 - statement.size(), 'y');
    lines.emplace_back(k, statement);
  }
  rig.file_system.add_file("P", program(lines));
  ASSERT_EQ(0, rig.run());
  const std::vector<int> rows = rig.rows_of_lines(30);
  EXPECT_EQ(6, rows[3]);
  EXPECT_EQ(8, rows[4]);
  EXPECT_EQ(9, rows[5]);
  EXPECT_EQ(11, rows[6]);
  EXPECT_EQ(22, rows[17]);
  EXPECT_EQ(2, rows[18]);
}

TEST(TranslationRun, HeaderShowsTheBytesRead) {
  const struct {
    std::size_t size;
    const char* header;
  } cases[] = {
      {0, "Processing  0  bytes from E.BAS to E.axl"},
      {100, "Processing  100  bytes from E.BAS to E.axl"},
      {32750, "Processing  32750  bytes from E.BAS to E.axl"},
      {40000, "Processing  32750  bytes from E.BAS to E.axl"},
  };
  for (const auto& c : cases) {
    RunRig rig("E.BAS");
    rig.file_system.add_file("E.BAS", std::string(c.size, '\0'));
    EXPECT_EQ(0, rig.run());
    EXPECT_EQ(c.header, rig.display.row_text(3));
    EXPECT_TRUE(rig.file_system.exists("E.axl"));
    EXPECT_EQ("", rig.file_system.file_bytes("E.axl"));
  }
}

TEST(TranslationRun, AnEmptyReplyEndsWithoutTouchingAFile) {
  RunRig rig;
  rig.keyboard.type("   \r");
  EXPECT_EQ(0, rig.run());
  const std::vector<std::string> screen = rig.display.screen_text();
  ASSERT_EQ(4u, screen.size());
  EXPECT_EQ("", screen[2]);
  EXPECT_EQ("APPLE ][ BASIC file to translate: ?", screen[3]);
  EXPECT_TRUE(rig.file_system.calls().empty());
}

TEST(TranslationRun, AMissingInputIsReportedAsNotFound) {
  RunRig rig("PROG.BAS");
  EXPECT_EQ(1, rig.run());
  EXPECT_EQ("PROG.BAS not found", rig.display.row_text(3));
  EXPECT_EQ(4, rig.display.last_frame.cursor_row);
  EXPECT_FALSE(rig.file_system.exists("PROG.axl"));
}

// The system refuses memory in the middle of the run, as operator new does.
class MemoryRefusingFileSystem : public MemoryFileSystem {
 public:
  FsStatus write(Handle, const std::uint8_t*, std::size_t, std::size_t&) override {
    throw std::bad_alloc();
  }
};

TEST(TranslationRun, RunningOutOfMemoryIsReportedAsFailure7) {
  doubles::RunRig<MemoryRefusingFileSystem> rig("P");
  rig.file_system.add_file("P", numbered_program(3));
  EXPECT_EQ(7, rig.run());
  EXPECT_EQ("Error 7", rig.display.screen_text().back());
  EXPECT_EQ(0u, rig.file_system.open_count()) << "every file closed";
}

TEST(TranslationRun, AFailureIsReportedAndEndsTheRun) {
  RunRig rig("P");
  rig.file_system.add_file("P", numbered_program(5));
  // The second write (line 2 and its line end) is cut after 3 bytes by a full disk.
  rig.file_system.add_fault({MemoryFileSystem::Op::write, 61, 2, "", 3});
  EXPECT_EQ(61, rig.run());
  EXPECT_EQ(" 1 LINE1\r\n 2 ", rig.file_system.file_bytes("P.axl"));
  EXPECT_EQ(" 2 LINE2", rig.display.row_text(5));
  EXPECT_EQ("", rig.display.row_text(6)) << "the report's line end leaves an empty row";
  EXPECT_EQ("Error 61 at pgm-ctr: " + std::to_string(place::kWriteText), rig.display.row_text(7));
  EXPECT_EQ(7, rig.display.last_frame.cursor_row) << "no line end after the report";
  EXPECT_EQ(25, rig.display.last_frame.cursor_column);
  EXPECT_EQ(0, rig.speaker.tones_started) << "no tone after a failure";
  EXPECT_EQ(0u, rig.file_system.open_count());
}

TEST(TranslationRun, AWildcardNameThatMatchesFailsBeforeTheListingIsCreated) {
  RunRig rig("P*.BAS");
  rig.file_system.add_file("PROG.BAS", numbered_program(1));
  EXPECT_EQ(64, rig.run());
  EXPECT_EQ("Error 64 at pgm-ctr: " + std::to_string(place::kOpenInput), rig.display.row_text(4));
  EXPECT_FALSE(rig.file_system.exists("P*.axl"));
}

TEST(TranslationRun, WithoutAKeyboardThePromptFails) {
  RunRig rig("", false);
  EXPECT_EQ(68, rig.run());
  EXPECT_EQ("Error 68 at pgm-ctr: " + std::to_string(place::kAsk), rig.display.row_text(5));
}

TEST(CenterText, RoundsHalfBlanksToEven) {
  const struct {
    std::size_t length;
    std::size_t blanks;
  } cases[] = {{22, 29}, {41, 20}, {29, 26}, {35, 22}, {80, 0}, {0, 40}};
  for (const auto& c : cases) {
    const ByteText centred = center_text(std::string(c.length, 'x'), 80);
    EXPECT_EQ(std::string(c.blanks, ' ') + std::string(c.length, 'x'), centred.view()) << c.length;
  }
  EXPECT_THROW(center_text(std::string(82, 'x'), 80), Failure);
}

TEST(ListingName, EndsAtTheFirstPointOfTheLastComponent) {
  const struct {
    const char* input;
    const char* listing;
  } cases[] = {
      {"PROG", "PROG.axl"},
      {"PROG.BAS", "PROG.axl"},
      {"A.B.C", "A.axl"},
      {"PROG.", "PROG.axl"},
      {"GAMES/PROG.BAS", "GAMES/PROG.axl"},
      {"./DEMO.BAS", "./DEMO.axl"},
      {"../x/GAME.BAS", "../x/GAME.axl"},
      {"old.disk/PROG.BAS", "old.disk/PROG.axl"},
      {"disk.d/KEYS", "disk.d/KEYS.axl"},
      {"/srv/www.example/GAME.BAS", "/srv/www.example/GAME.axl"},
      {"C:\\DIR.X\\PROG.BAS", "C:\\DIR.X\\PROG.axl"},
      {"a.b\\c.d/e.f", "a.b\\c.d/e.axl"},
      {"C:PROG.BAS", "C:PROG.axl"},
      {".X", ".axl"},
      {"..\\PROG.BAS", "..\\PROG.axl"},
      {"my prog.bas", "my prog.axl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.listing, derive_listing_name(c.input).view()) << c.input;
  }
}

}  // namespace
}  // namespace verdanix
