#include "platform/posix/command_line_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/posix/terminal_posix.h"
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

void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PosixExit::exit(int status) {
  restore_terminal();
  if (headless_ != nullptr && status != 0) {
    try {
      const GlyphSet glyphs = locale_is_utf8() ? GlyphSet::cp437 : GlyphSet::ascii;
      write_fully(2, headless_report(*headless_, glyphs));
    } catch (const std::bad_alloc&) {
      // no memory for the line: the status still tells
    }
  }
  write_fully(2, told_at_exit());
  std::exit(status);
}

void open_closed_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one: the ones below it are open by now.
    int opened;
    do {
      opened = open("/dev/null", O_RDWR);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0 && opened != stream) {
      close(opened);  // not expected; never leave a stray descriptor
    }
  }
}

}  // namespace verdanix
