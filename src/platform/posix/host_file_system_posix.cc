#include "platform/host_file_system.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/clock_posix.h"
#include "platform/posix/file_system_posix.h"
#include "platform/posix/temporary_files.h"

namespace verdanix {

std::unique_ptr<FileSystem> open_host_file_system() {
  install_temporary_cleanup();
  return std::make_unique<PosixFileSystem>();
}

bool standard_output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool standard_error_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

int standard_error_columns() {
  struct winsize size {};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::unique_ptr<Clock> open_host_clock() {
  return std::make_unique<PosixClock>();
}

void use_binary_standard_streams() {
  // POSIX streams never change line ends.
}

// The shell has expanded every pattern already; one left is a name as typed.
std::vector<std::string> host_pattern_matches(const std::string& /*pattern*/) {
  return {};
}

char host_path_separator() {
  return '/';
}

}  // namespace verdanix
