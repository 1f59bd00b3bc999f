#include "platform/windows/command_line_windows.h"

#include <windows.h>

#include <cstdlib>
#include <new>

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

namespace {

void write_handle(DWORD which, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(which);
  while (handle != nullptr && handle != INVALID_HANDLE_VALUE && !bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

void WindowsStandardOutput::write(std::string_view text) {
  write_handle(STD_OUTPUT_HANDLE, text);
}

void WindowsExit::exit(int status) {
  restore_console();
  if (headless_ != nullptr && status != 0) {
    try {
      // ASCII only: standard error may be a file or a console of any code page.
      write_handle(STD_ERROR_HANDLE, headless_report(*headless_, GlyphSet::ascii));
    } catch (const std::bad_alloc&) {
      // no memory for the line: the status still tells
    }
  }
  write_handle(STD_ERROR_HANDLE, told_at_exit());
  std::exit(status);
}

}  // namespace verdanix
