#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/host_file_system.h"
#include "platform/windows/clock_windows.h"
#include "platform/windows/file_system_windows.h"
#include "platform/windows/text_windows.h"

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

// cmd.exe hands patterns over as typed: they are matched here, as a Windows user expects.
std::vector<std::string> host_pattern_matches(const std::string& pattern) {
  const std::size_t slash = pattern.find_last_of("/\\:");
  const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wide_path(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring_view name = found.cFileName;
    const std::optional<std::string> bytes = code_page_text(name);
    // As cmd.exe's own listings, hidden and system files are left out.
    const bool shown =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
    if (name != L"." && name != L".." && shown && bytes) {
      names.push_back(folder + *bytes);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

char host_path_separator() {
  return '\\';
}

}  // namespace verdanix
