#include "platform/posix/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace verdanix {
namespace {

// Only what the signal handler must reach. A terminal fd is -1 when nothing is pending;
// the saved modes are written before their fd is published.
std::atomic<int> g_modes_fd{-1};
termios g_saved_modes{};
std::atomic<int> g_cursor_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char kShowCursor[] = "\x1b[?25h";

void restore_modes() {
  const int fd = g_modes_fd.exchange(-1);
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &g_saved_modes);
  }
}

void show_cursor() {
  const int fd = g_cursor_fd.exchange(-1);
  const char* bytes = kShowCursor;
  std::size_t left = sizeof kShowCursor - 1;
  while (fd >= 0 && left > 0) {
    const ssize_t written = write(fd, bytes, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);  // ends the process, so its status is the signal's
  errno = saved_errno;
}

}  // namespace

void install_signal_backstop() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number : kEndingSignals) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

termios raw_modes(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

RawModeGuard::RawModeGuard(int fd) {
  termios cooked{};
  if (tcgetattr(fd, &cooked) != 0) {
    return;
  }
  g_saved_modes = cooked;
  g_modes_fd.store(fd);
  const termios raw = raw_modes(cooked);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    restore_modes();
    return;
  }
  active_ = true;
}

RawModeGuard::~RawModeGuard() {
  if (active_) {
    restore_modes();
  }
}

void note_cursor_hidden(int fd) {
  g_cursor_fd.store(fd);
}

void restore_terminal() {
  restore_modes();
  show_cursor();
}

}  // namespace verdanix
