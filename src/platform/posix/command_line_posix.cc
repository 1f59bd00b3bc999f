#include "platform/posix/command_line_posix.h"

#include <cstdlib>

#include "platform/posix/terminal_restore.h"

namespace verdanix {

std::string join_words(std::span<const char* const> words) {
  std::string text;
  for (std::size_t index = 0; index < words.size(); ++index) {
    if (index > 0) {
      text += ' ';
    }
    text += words[index];
  }
  return text;
}

PosixCommandLine::PosixCommandLine(int argc, const char* const* argv) {
  if (argc > 1 && argv != nullptr) {
    text_ = join_words(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  }
}

void PosixExit::exit(int status) {
  restore_terminal();
  std::exit(status);
}

}  // namespace verdanix
