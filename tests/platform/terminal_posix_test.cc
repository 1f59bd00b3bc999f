#include "platform/posix/terminal_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/keyboard_posix.h"
#include "platform/posix/terminal_restore.h"
#include "platform/pty.h"

namespace verdanix {
namespace {

using doubles::Pty;

TEST(PosixTerminal, WidthFromTheTerminalsColumns) {
  const struct {
    unsigned short columns;
    int width;
  } cases[] = {{80, 80}, {132, 80}, {79, 40}, {60, 40}, {0, 80}};
  for (const auto& c : cases) {
    Pty pty(24, c.columns);
    ASSERT_TRUE(pty.ok());
    PosixTerminal terminal(dup(pty.terminal()), GlyphSet::ascii);
    EXPECT_EQ(c.width, terminal.width()) << c.columns << " columns";
  }
}

TEST(PosixTerminal, DrawsRingsAndGivesBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    PosixTerminal terminal(dup(pty.terminal()), GlyphSet::cp437);
    ScreenFrame frame;
    frame.row(1).bytes[0] = 3;
    frame.cursor_column = 2;
    terminal.show(frame);
    // The glyph is three bytes, so the cursor's place is not known: the move to it waits
    // while the cursor is hidden.
    EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\u2665", pty.output());
    terminal.start_tone();
    terminal.stop_tone();
    EXPECT_EQ("\a", pty.output());
    terminal.give_back(frame);
    // The cursor stood past column 1: the shell's prompt follows on the next row.
    EXPECT_EQ("\x1b[1;2H\x1b[2;1H\x1b[?25h\x1b[0m", pty.output());
  }
  EXPECT_EQ("", pty.output()) << "nothing more once given back";
}

TEST(PosixTerminal, ShowsTheCursorWhenNeverGivenBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    PosixTerminal terminal(dup(pty.terminal()), GlyphSet::ascii);
    ScreenFrame frame;
    frame.cursor_row = 3;
    terminal.show(frame);
    pty.output();
  }
  EXPECT_EQ("\x1b[3;1H\x1b[?25h", pty.output()) << "the held move first, then the cursor";
}

// What a signal leaves behind, seen from outside: a child takes the terminal, as a run
// does, types a reply in raw mode with the cursor hidden, then gets the signal.
struct SignalCase {
  int signal_number;
  bool ignored_at_start;
  bool input_closed = false;  // the terminal on descriptor 0
};

// With standard input closed the terminal gets descriptor 0.
void child_in_reply(const Pty& pty, bool ignored_at_start, int signal_number,
                    bool input_closed = false) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // As a program starts: every signal's default action (a sanitizer's own handlers gone).
  for (int each = 1; each < NSIG; ++each) {
    signal(each, SIG_DFL);
  }
  if (ignored_at_start) {
    signal(signal_number, SIG_IGN);
  }
  install_signal_backstop();
  if (input_closed) {
    close(0);
  }
  // Kept for the rest of the child's life, as a run keeps them.
  auto* terminal = new PosixTerminal(dup(pty.terminal()), GlyphSet::ascii);
  if ((terminal->fd() == 0) != input_closed || !take_terminal(terminal->fd()).taken) {
    _exit(90);
  }
  auto* keyboard = new PosixKeyboard(terminal->fd());
  terminal->show(ScreenFrame{});
  if (!keyboard->begin_reply()) {
    _exit(91);
  }
}

TEST(SignalBackstop, EverySignalThatEndsTheProcessPutsTheTerminalBackFirst) {
  std::vector<SignalCase> cases = {
      {SIGINT, false},    {SIGTERM, false},   {SIGHUP, false},   {SIGQUIT, false},
      {SIGUSR1, false},   {SIGUSR2, false},   {SIGALRM, false},  {SIGPIPE, false},
      {SIGXCPU, false},   {SIGVTALRM, false}, {SIGPROF, false},  {SIGABRT, false},
      {SIGSEGV, false},   {SIGBUS, false},    {SIGTRAP, false},  {SIGSYS, false},
      {SIGILL, false},    {SIGFPE, false},    {SIGIO, false},    {SIGHUP, true},
      {SIGPIPE, true},    {SIGRTMIN, false},  {SIGRTMAX, false}, {SIGTERM, false, true},
#ifdef SIGPWR
      {SIGPWR, false},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, false},
#endif
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.input_closed ? "the terminal on descriptor 0" : "");
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.modes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      child_in_reply(pty, c.ignored_at_start, c.signal_number, c.input_closed);
      raise(c.signal_number);
      _exit(7);  // reached only when the signal is ignored
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    const std::string output = pty.output();
    if (c.ignored_at_start) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number)
          << "signal " << c.signal_number << " status " << status;
      EXPECT_TRUE(output.ends_with("\x1b[?25h")) << "signal " << c.signal_number;
      EXPECT_TRUE(doubles::same_modes(before, pty.modes())) << "signal " << c.signal_number;
    }
  }
}

// In the middle of a listing the hidden cursor's last move waits for the next output; an
// ending signal sends it before it shows the cursor, so the shell's prompt follows where
// the program left off.
TEST(SignalBackstop, AnEndingSignalPlacesTheHiddenCursorBeforeShowingIt) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    install_signal_backstop();
    auto* terminal = new PosixTerminal(dup(pty.terminal()), GlyphSet::ascii);
    if (!take_terminal(terminal->fd()).taken) {
      _exit(90);
    }
    ScreenFrame frame;
    frame.set(2, 1, Cell{'A'});
    frame.cursor_row = 3;  // a line shown on row 2, then ended
    terminal->show(frame);
    raise(SIGTERM);
    _exit(7);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  const std::string output = pty.output();
  EXPECT_TRUE(output.ends_with("A\x1b[3;1H\x1b[?25h")) << output;
}

// Deeper and deeper until the stack runs out; the limit only keeps the compiler from
// calling the recursion endless.
int overflow_the_stack(long depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  return depth < (1L << 40) ? overflow_the_stack(depth + 1) + page[0] : 0;
}

TEST(SignalBackstop, AStackOverflowStillPutsTheTerminalBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.modes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    child_in_reply(pty, false, 0);
    _exit(overflow_the_stack(0));
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(pty.output().ends_with("\x1b[?25h"));
  EXPECT_TRUE(doubles::same_modes(before, pty.modes()));
}

// A stop puts the start-up modes and the cursor back; going on takes the held modes back,
// whatever was set meanwhile, and asks for the screen to be drawn again.
TEST(SignalBackstop, StopPutsTheTerminalBackAndGoingOnTakesItAgain) {
  const struct {
    int signal_number;
    bool input_closed;  // the terminal on descriptor 0
  } cases[] = {{SIGTSTP, false}, {SIGTTIN, false}, {SIGTTOU, false}, {SIGTSTP, true}};
  for (const auto [signal_number, input_closed] : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.modes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);  // a process group of its own, which a stop stops
      child_in_reply(pty, false, signal_number, input_closed);
      take_redraw_request();
      raise(signal_number);
      const bool raw_again = doubles::same_modes(raw_modes(before), pty.modes());
      const bool redraw = take_redraw_request();
      restore_terminal();
      _exit(raw_again && redraw ? 0 : raw_again ? 2 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, WUNTRACED));
    EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == signal_number) << "status " << status;
    EXPECT_TRUE(pty.output().ends_with("\x1b[?25h")) << signal_number;
    EXPECT_TRUE(doubles::same_modes(before, pty.modes())) << signal_number;
    termios changed = before;  // what a shell might set while the program is stopped
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    changed.c_iflag |= IXANY;
    tcsetattr(pty.terminal(), TCSANOW, &changed);
    kill(child, SIGCONT);
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal_number << " " << status;
    EXPECT_TRUE(doubles::same_modes(before, pty.modes())) << "the start-up modes at the end";
  }
}

// After a resize the next frame is drawn whole, at the terminal's new size; the model's
// width stays.
TEST(PosixTerminal, ResizeDrawsEverythingAgainAtTheNewSize) {
  install_signal_backstop();
  Pty pty(24, 80);
  ASSERT_TRUE(pty.ok());
  PosixTerminal terminal(dup(pty.terminal()), GlyphSet::ascii);
  ScreenFrame frame;
  frame.set(1, 1, Cell{'A'});
  frame.set(1, 70, Cell{'Z'});
  terminal.show(frame);
  pty.output();
  terminal.show(frame);
  EXPECT_EQ("", pty.output());
  winsize narrow{};
  narrow.ws_row = 20;
  narrow.ws_col = 60;
  ioctl(pty.terminal(), TIOCSWINSZ, &narrow);
  raise(SIGWINCH);
  terminal.show(frame);
  EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2JA", pty.output()) << "Z is past column 60";
  EXPECT_EQ(80, terminal.width());
}

TEST(SignalBackstop, FileSizeLimitIsIgnored) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    install_signal_backstop();
    raise(SIGXFSZ);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace verdanix
