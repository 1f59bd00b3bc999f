#pragma once

namespace verdanix {

/// The one way a failure travels: thrown by the failing operation, caught only by the
/// translation run, which hands it to report_failure.
struct Failure {
  int number = 0;  ///< 1 to 255; the user sees this number.
  int place = 0;   ///< The failing step (see Place); 0 when no place is known.
};

/// Stable numbers of the failing steps, shown after " at pgm-ctr:".
namespace place {
inline constexpr int kNone = 0;
inline constexpr int kCenterText = 30;
inline constexpr int kCommandLine = 41;
inline constexpr int kAsk = 42;
inline constexpr int kListingName = 50;
inline constexpr int kExists = 60;
inline constexpr int kOpenInput = 70;
inline constexpr int kOpenOutput = 72;
inline constexpr int kReadInput = 80;
inline constexpr int kDecodeLine = 100;
inline constexpr int kWriteText = 103;
inline constexpr int kWriteLineEnd = 104;
inline constexpr int kCloseOutput = 110;
inline constexpr int kCloseInput = 111;
}  // namespace place

/// Failure numbers used by the program logic itself.
namespace failure {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTooLong = 15;
inline constexpr int kMisuse = 51;
inline constexpr int kDeviceFailure = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kNotReady = 71;
inline constexpr int kDataError = 72;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace failure

[[noreturn]] inline void fail(int number, int where = place::kNone) {
  throw Failure{number, where};
}

}  // namespace verdanix
