#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "disk/cli/arguments.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace verdanix::disk {

/// Exit statuses of verdanix-disk.
namespace disk_status {
inline constexpr int kDone = 0;
inline constexpr int kSomeFilesNotDone = 1;
inline constexpr int kCannotRun = 2;
}  // namespace disk_status

/// What the program works with; it owns none of them.
struct DiskProgramServices {
  FileSystem& file_system;
  StandardOutput& out;  ///< results
  StandardOutput& err;  ///< messages
  /// Reads standard input on from where it stopped, to its end or until more than `limit`
  /// bytes are read (a piece past it at most): `bytes` no longer than `limit` means the
  /// end was reached. False when it cannot be read.
  std::function<bool(std::size_t limit, std::string& bytes)> read_input = nullptr;
  bool output_is_terminal = false;  ///< standard output is a terminal: no program image to it
  /// Where output files are made while the run goes on; null: each at once.
  BackgroundWork* background = nullptr;
  /// For a progress line on standard error when it is a terminal; null: none.
  Clock* clock = nullptr;
  bool error_is_terminal = false;
  /// The columns of the terminal standard error goes to, read at each call (0: not known);
  /// null: not known.
  std::function<int()> error_columns = nullptr;
  /// The files an IMAGE with * or ? names, where the shell left it to the program; null
  /// (or an empty answer): the word as typed.
  std::function<std::vector<std::string>(const std::string&)> expand_pattern = nullptr;
  char path_separator = '/';  ///< what output paths are joined with
};

/// The whole of verdanix-disk: `arguments` are the words after the program's name.
/// Returns the exit status.
int run_disk_program(const std::vector<std::string>& arguments,
                     const DiskProgramServices& services);

/// What a request asks done, as the words that ask for it would have it done: for a front
/// end that has its request without words (the images as named, no pattern among them).
int run_disk_request(const Request& request, const DiskProgramServices& services);

}  // namespace verdanix::disk
