#include "platform/posix/terminal_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace verdanix {
namespace {

// Only what the signal handlers must reach. A terminal fd is -1 when nothing is pending;
// the modes are written before their fd is published.
std::atomic<int> g_modes_fd{-1};    ///< saved modes to put back
std::atomic<int> g_held{0};         ///< 0 none, else HeldModes + 1
std::atomic<int> g_cursor_fd{-1};   ///< a hidden cursor to show
std::atomic<bool> g_redraw{false};  ///< a resume or resize happened
termios g_saved_modes{};
termios g_quiet_modes{};
termios g_raw_modes{};
int g_wake[2] = {-1, -1};  ///< a pipe written by the handlers, read by the keyboard's wait
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read these");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers write this");

struct sigaction g_inherited[NSIG];  ///< what each handled signal did before
alignas(16) char g_signal_stack[64 * 1024];

constexpr char kShowCursor[] = "\x1b[?25h";

// The bytes that place a hidden cursor, in two slots: the program fills the one not
// published, so a handler never reads one half written.
struct CursorPlacing {
  char bytes[kMaxCursorPlacing];
  std::size_t length;
};
CursorPlacing g_placing[2]{};
std::atomic<int> g_placing_slot{0};

// Signals whose default action ends the process. SIGKILL cannot be caught; SIGXFSZ is
// ignored instead.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGIO) && SIGIO != SIGURG
    SIGIO,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void write_all(int fd, const char* bytes, std::size_t left) {
  while (left > 0) {
    const ssize_t written = write(fd, bytes, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

// The process group holds the terminal, so changing its modes is ours to do. A terminal
// that is not the controlling one has no foreground to ask about.
bool in_foreground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

void put_back_modes() {
  const int fd = g_modes_fd.load();
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &g_saved_modes);
  }
}

void show_cursor() {
  const int fd = g_cursor_fd.load();
  if (fd >= 0) {
    const CursorPlacing& placing = g_placing[g_placing_slot.load()];
    write_all(fd, placing.bytes, placing.length);
    write_all(fd, kShowCursor, sizeof kShowCursor - 1);
  }
}

// After a stop or on SIGCONT: the modes the run holds, when the terminal is ours again.
void take_modes_back() {
  const int fd = g_modes_fd.load();
  const int held = g_held.load();
  if (fd >= 0 && held != 0 && in_foreground(fd)) {
    const bool raw = held == static_cast<int>(HeldModes::raw) + 1;
    tcsetattr(fd, TCSANOW, raw ? &g_raw_modes : &g_quiet_modes);
  }
}

void ask_redraw() {
  g_redraw.store(true);
  if (g_wake[1] >= 0) {
    const char byte = 1;
    (void)!write(g_wake[1], &byte, 1);  // full means a wake is already waiting
  }
}

struct sigaction action_for(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | SA_RESTART;
  return action;
}

void set_action(int signal_number, void (*handler)(int)) {
  const struct sigaction action = action_for(handler);
  sigaction(signal_number, &action, nullptr);
}

void raise_unblocked(int signal_number) {
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  // The action found at start-up (the default, or a runtime's own handler) finishes it.
  sigaction(signal_number, &g_inherited[signal_number], nullptr);
  raise_unblocked(signal_number);  // ends the process, so its status is the signal's
  errno = saved_errno;
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  if (g_modes_fd.load() >= 0 && in_foreground(g_modes_fd.load())) {
    put_back_modes();
    show_cursor();
  }
  sigaction(signal_number, &g_inherited[signal_number], nullptr);
  raise_unblocked(signal_number);  // stops here, unless the process group is orphaned
  set_action(signal_number, on_stop_signal);
  take_modes_back();
  ask_redraw();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  take_modes_back();
  ask_redraw();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  ask_redraw();
  errno = saved_errno;
}

// Keeps the action found at start-up, and takes the signal over unless it was ignored. One
// call for each signal in the usual case: a run pays for these at every start.
void take_over(int signal_number, void (*handler)(int)) {
  const struct sigaction action = action_for(handler);
  struct sigaction& inherited = g_inherited[signal_number];
  if (sigaction(signal_number, &action, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
    sigaction(signal_number, &inherited, nullptr);  // ignored at start-up: stays ignored
  }
}

void open_wake_pipe() {
  if (g_wake[0] >= 0 || pipe(g_wake) != 0) {
    return;
  }
  for (int end : g_wake) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
}

}  // namespace

void install_signal_backstop() {
  stack_t alternate{};
  alternate.ss_sp = g_signal_stack;
  alternate.ss_size = sizeof g_signal_stack;
  sigaltstack(&alternate, nullptr);
  for (int signal_number : kEndingSignals) {
    take_over(signal_number, on_ending_signal);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < NSIG;
       ++signal_number) {
    take_over(signal_number, on_ending_signal);
  }
  for (int signal_number : kStopSignals) {
    take_over(signal_number, on_stop_signal);
  }
  take_over(SIGCONT, on_continue);
  take_over(SIGWINCH, on_resize);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

termios quiet_modes(const termios& cooked) {
  termios quiet = cooked;
  quiet.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | ISTRIP);
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | IEXTEN);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  return quiet;
}

termios raw_modes(const termios& cooked) {
  termios raw = quiet_modes(cooked);
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  return raw;
}

TakenTerminal take_terminal(int fd) {
  termios cooked{};
  if (tcgetattr(fd, &cooked) != 0) {
    return {};
  }
  open_wake_pipe();  // only a terminal needs waking: a headless run spends nothing on it
  g_saved_modes = cooked;
  g_quiet_modes = quiet_modes(cooked);
  g_raw_modes = raw_modes(cooked);
  g_modes_fd.store(fd);
  if (!hold_modes(HeldModes::quiet)) {
    g_held.store(0);
    g_modes_fd.store(-1);
    return {};
  }
  int waiting = 0;
  const bool counted = ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
  const bool cr_became_lf = (cooked.c_iflag & ICRNL) != 0;
  return {true, counted && cr_became_lf ? static_cast<std::size_t>(waiting) : 0};
}

bool hold_modes(HeldModes modes) {
  const int fd = g_modes_fd.load();
  if (fd < 0) {
    return false;
  }
  // Marked before the change: a stop in between takes these modes back when it goes on.
  g_held.store(static_cast<int>(modes) + 1);
  const termios& wanted = modes == HeldModes::raw ? g_raw_modes : g_quiet_modes;
  return tcsetattr(fd, TCSANOW, &wanted) == 0;
}

void note_cursor_hidden(int fd, std::string_view placing) {
  const int slot = 1 - g_placing_slot.load();
  CursorPlacing& free_slot = g_placing[slot];
  free_slot.length = placing.size() <= kMaxCursorPlacing ? placing.size() : 0;
  placing.copy(free_slot.bytes, free_slot.length);
  g_placing_slot.store(slot);
  g_cursor_fd.store(fd);
}

void restore_terminal() {
  g_held.store(0);  // nothing to take back after this, whatever stops it
  put_back_modes();
  g_modes_fd.store(-1);
  show_cursor();
  g_cursor_fd.store(-1);
}

bool take_redraw_request() {
  return g_redraw.exchange(false);
}

int redraw_wake_fd() {
  return g_wake[0];
}

void drain_redraw_wake() {
  char bytes[64];
  while (g_wake[0] >= 0 && read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace verdanix
