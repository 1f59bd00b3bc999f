#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/host_file_system.h"
#include "platform/windows/clock_windows.h"
#include "platform/windows/file_system_windows.h"

namespace verdanix {

std::unique_ptr<FileSystem> open_host_file_system() {
  install_temporary_cleanup();
  return std::make_unique<WindowsFileSystem>();
}

bool standard_output_is_terminal() {
  return _isatty(_fileno(stdout)) != 0;
}

bool standard_error_is_terminal() {
  return _isatty(_fileno(stderr)) != 0;
}

int standard_error_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) {
    return 0;
  }
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::unique_ptr<Clock> open_host_clock() {
  return std::make_unique<WindowsClock>();
}

void use_binary_standard_streams() {
  // Text mode would turn each LF of a listing's CR LF into CR LF again.
  _setmode(_fileno(stdin), _O_BINARY);  // an image read from standard input
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace verdanix
