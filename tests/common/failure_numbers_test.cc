// The failure numbers and the place numbers are what a user sees ("Error 61 at
// pgm-ctr: 103") and what a caller reads as the exit status. They are written
// out here, not taken from the constants, so that a changed constant fails.
#include <gtest/gtest.h>

#include "common/failure.h"

namespace verdanix {
namespace {

struct Pinned {
  const char* name;
  int constant;
  int documented;
};

TEST(DocumentedNumbersTest, FailureNumbersAreTheDocumentedOnes) {
  const Pinned numbers[] = {
      {"out of memory", failure::kOutOfMemory, 7},
      {"too long", failure::kTooLong, 15},
      {"misuse", failure::kMisuse, 51},
      {"device failure", failure::kDeviceFailure, 57},
      {"disk full", failure::kDiskFull, 61},
      {"bad name", failure::kBadName, 64},
      {"too many files", failure::kTooManyFiles, 67},
      {"device unavailable", failure::kDeviceUnavailable, 68},
      {"write protected", failure::kWriteProtected, 70},
      {"not ready", failure::kNotReady, 71},
      {"data error", failure::kDataError, 72},
      {"access denied", failure::kAccessDenied, 75},
      {"path not found", failure::kPathNotFound, 76},
  };
  for (const Pinned& number : numbers) {
    EXPECT_EQ(number.constant, number.documented) << number.name;
  }
}

TEST(DocumentedNumbersTest, PlaceNumbersAreTheDocumentedOnes) {
  const Pinned places[] = {
      {"none", place::kNone, 0},
      {"center text", place::kCenterText, 30},
      {"command line", place::kCommandLine, 41},
      {"ask", place::kAsk, 42},
      {"listing name", place::kListingName, 50},
      {"exists", place::kExists, 60},
      {"open input", place::kOpenInput, 70},
      {"open output", place::kOpenOutput, 72},
      {"read input", place::kReadInput, 80},
      {"decode line", place::kDecodeLine, 100},
      {"write text", place::kWriteText, 103},
      {"write line end", place::kWriteLineEnd, 104},
      {"close output", place::kCloseOutput, 110},
      {"close input", place::kCloseInput, 111},
  };
  for (const Pinned& place : places) {
    EXPECT_EQ(place.constant, place.documented) << place.name;
  }
}

}  // namespace
}  // namespace verdanix
