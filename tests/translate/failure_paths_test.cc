// Every failure number the program can report, reached through the whole run over the
// doubles: each must show "Error N at pgm-ctr: P" with the place of the step that failed,
// end with N as the exit status, sound no tone, close every file, and leave the listing
// holding exactly what was written before the failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "doubles/devices.h"
#include "doubles/memory_file_system.h"
#include "doubles/run_rig.h"
#include "translate/translation_run.h"

namespace verdanix {
namespace {

using doubles::MemoryFileSystem;
using Op = MemoryFileSystem::Op;
using Fault = MemoryFileSystem::Fault;

std::string record(int number, const std::string& statement) {
  std::string bytes = "\x01\x08";
  bytes.push_back(static_cast<char>(number & 0xFF));
  bytes.push_back(static_cast<char>(number >> 8));
  return bytes + statement + '\0';
}

// 10 GOTO 10 and 20 A = 5.
const std::string kProgram =
    record(10, "\xAB\x31\x30") + record(20, "A\xD0\x35") + std::string(2, '\0');
const std::string kListing = " 10  GOTO 10\r\n 20 A = 5\r\n";

struct Rig : doubles::RunRig<> {
  Rig(const std::string& argument, bool keyboard_present)
      : doubles::RunRig<>(argument, keyboard_present) {}

  /// The screen row that holds the report, or "" when there is none.
  std::string report() const {
    for (const std::string& row : display.screen_text()) {
      if (row.starts_with("Error")) {
        return row;
      }
    }
    return "";
  }
};

struct FailureCase {
  const char* what;
  std::string argument;  ///< the command line; empty: the name is typed
  std::vector<Fault> faults;
  int number;
  int place;
  std::optional<std::string> listing;  ///< none: no listing file may be created
  std::string typed = "";
  bool keyboard = true;
  std::string image = kProgram;
};

const std::string kLongLineImage =
    record(10, "\xAB\x31\x30") + record(20, std::string(32744, '\xB0'));

// clang-format off
const FailureCase kCases[] = {
    {"a command line past 32,750 bytes", std::string(32751, 'N'), {}, 15, place::kCommandLine,
     std::nullopt},
    {"missing directory", "NODIR/P.BAS", {}, 76, place::kExists, std::nullopt},
    {"drive not ready in the search", "P.BAS", {{Op::inspect, 71, 1}}, 71, place::kExists,
     std::nullopt},
    {"a drive letter", "C:P.BAS", {}, 68, place::kExists, std::nullopt},
    {"no keyboard for the prompt", "", {}, 68, place::kAsk, std::nullopt, "", false},
    {"the keyboard goes away", "", {}, 57, place::kAsk, std::nullopt, "P.B"},
    {"a wildcard that matches", "P*.BAS", {}, 64, place::kOpenInput, std::nullopt},
    {"too many open files", "P.BAS", {{Op::open_for_reading, 67}}, 67, place::kOpenInput,
     std::nullopt},
    {"no such device for the input", "P.BAS", {{Op::open_for_reading, 68}}, 68, place::kOpenInput,
     std::nullopt},
    {"the listing name is the input", "X.AXL", {}, 75, place::kOpenOutput, std::nullopt},
    {"write-protected listing disk", "P.BAS", {{Op::open_for_replacing, 70}}, 70,
     place::kOpenOutput, std::nullopt},
    {"no memory for the read", "P.BAS", {{Op::read, 7}}, 7, place::kReadInput, ""},
    {"device failure in the read", "P.BAS", {{Op::read, 57}}, 57, place::kReadInput, ""},
    {"a line past 32,750 characters", "P.BAS", {}, 15, place::kDecodeLine, " 10  GOTO 10\r\n",
     "", true, kLongLineImage},
    {"disk full in a line's text", "P.BAS", {{Op::write, kFsOk, 2, "", 2}}, 61,
     place::kWriteText, " 10  GOTO 10\r\n 2"},
    {"a write refused as misuse", "P.BAS", {{Op::write, 51, 1}}, 51, place::kWriteText, ""},
    {"a refused close of the listing", "P.BAS", {{Op::close, 51, 0, "P.axl"}}, 51,
     place::kCloseOutput, kListing},
    {"a refused close of the input", "P.BAS", {{Op::close, 72, 0, "P.BAS"}}, 72,
     place::kCloseInput, kListing},
};
// clang-format on

TEST(FailurePaths, EveryFailureShowsItsNumberAndPlaceAndEndsWithIt) {
  for (const FailureCase& c : kCases) {
    const std::string input = c.argument == "X.AXL" ? "X.AXL" : "P.BAS";
    Rig rig(c.argument, c.keyboard);
    rig.keyboard.type(c.typed);
    rig.file_system.add_file(input, c.image);
    for (const Fault& fault : c.faults) {
      rig.file_system.add_fault(fault);
    }
    EXPECT_EQ(c.number, rig.run()) << c.what;
    EXPECT_EQ("Error " + std::to_string(c.number) + " at pgm-ctr: " + std::to_string(c.place),
              rig.report())
        << c.what;
    EXPECT_EQ(0, rig.speaker.tones_started) << c.what;
    EXPECT_EQ(0u, rig.file_system.open_count()) << c.what << ": every file closed";
    EXPECT_TRUE(rig.display.given_back) << c.what;
    if (c.listing) {
      EXPECT_EQ(*c.listing, rig.file_system.file_bytes("P.axl")) << c.what;
    } else {
      EXPECT_FALSE(rig.file_system.exists("P.axl")) << c.what << ": no listing created";
    }
    EXPECT_EQ(c.image, rig.file_system.file_bytes(input)) << c.what << ": the input is untouched";
  }
}

TEST(FailurePaths, ARefusedCloseOfTheListingStillClosesTheInput) {
  Rig rig("P.BAS", true);
  rig.file_system.add_file("P.BAS", kProgram);
  rig.file_system.add_fault({Op::close, 75, 0, "P.axl"});
  EXPECT_EQ(75, rig.run());
  const std::vector<MemoryFileSystem::Call> closes = rig.file_system.calls_of(Op::close);
  ASSERT_EQ(2u, closes.size());
  EXPECT_EQ("P.axl", closes[0].path) << "the listing is closed first";
  EXPECT_EQ("P.BAS", closes[1].path) << "the ending closes what is still open";
  EXPECT_EQ(kListing, rig.file_system.file_bytes("P.axl"));
}

}  // namespace
}  // namespace verdanix
