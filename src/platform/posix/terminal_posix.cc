#include "platform/posix/terminal_posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/posix/terminal_restore.h"

namespace verdanix {
namespace {

TerminalSize size_of(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return {};  // the renderer assumes 80 by 24
  }
  return {size.ws_row, size.ws_col};
}

}  // namespace

bool locale_is_utf8() {
  // Only the character type matters, and only for this question: the rest of the program
  // keeps the "C" locale, so nothing else changes behaviour with the user's settings.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

std::unique_ptr<PosixTerminal> PosixTerminal::open_controlling() {
  int fd;
  do {
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixTerminal>(fd, locale_is_utf8() ? GlyphSet::cp437 : GlyphSet::ascii);
}

PosixTerminal::PosixTerminal(int fd, GlyphSet glyphs) : PosixTerminal(fd, glyphs, size_of(fd)) {}

PosixTerminal::PosixTerminal(int fd, GlyphSet glyphs, TerminalSize size)
    : fd_(fd), width_(screen_width_for(size.columns)), renderer_(glyphs, size) {}

PosixTerminal::~PosixTerminal() {
  restore_terminal();  // whatever is still pending: the display was never given back
  close(fd_);
}

void PosixTerminal::show(const ScreenFrame& frame) {
  catch_up();
  if (frame.cursor_visible) {
    reply_frame_ = frame;  // only a reply's frames: the listing's cost no copy
  }
  send(renderer_.render(frame));
}

void PosixTerminal::give_back(const ScreenFrame& frame) {
  catch_up();
  send(renderer_.give_back(frame));
}

void PosixTerminal::redraw_if_asked() {
  if (take_redraw_request()) {
    renderer_.invalidate(size_of(fd_));
    send(renderer_.render(reply_frame_));
  }
}

// The model's width stays; only the rows and columns shown follow the terminal.
void PosixTerminal::catch_up() {
  if (take_redraw_request()) {
    renderer_.invalidate(size_of(fd_));
  }
}

void PosixTerminal::start_tone() {
  send("\a");
}

// One write loop for all output. The backstop is told the cursor is hidden, and how to
// place it, before the bytes go out, so an ending signal in the middle still shows it
// again where the program left it.
void PosixTerminal::send(std::string_view bytes) {
  static_assert(TerminalRenderer::kHeldRoom <= kMaxCursorPlacing);
  if (gone_) {
    return;
  }
  note_cursor_hidden(fd_, renderer_.held_back());
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      gone_ = true;  // hung up or otherwise broken: drawing on goes nowhere
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (renderer_.cursor_shown()) {
    note_cursor_hidden(-1);
  }
}

}  // namespace verdanix
