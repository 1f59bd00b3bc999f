#include "platform/windows/command_line_windows.h"

#include <windows.h>

#include <cstdlib>

#include "platform/windows/console_windows.h"
#include "platform/windows/text_windows.h"

namespace verdanix {

std::wstring_view text_after_program_name(std::wstring_view command_line) {
  if (!command_line.empty() && command_line.front() == L'"') {
    const std::size_t closing = command_line.find(L'"', 1);
    return closing == std::wstring_view::npos ? std::wstring_view()
                                              : command_line.substr(closing + 1);
  }
  const std::size_t end = command_line.find_first_of(L" \t");
  return end == std::wstring_view::npos ? std::wstring_view() : command_line.substr(end);
}

WindowsCommandLine::WindowsCommandLine() {
  const wchar_t* line = GetCommandLineW();
  if (line != nullptr) {
    text_ = code_page_text_or_marks(text_after_program_name(line));
  }
}

void WindowsExit::exit(int status) {
  restore_console();
  std::exit(status);
}

}  // namespace verdanix
