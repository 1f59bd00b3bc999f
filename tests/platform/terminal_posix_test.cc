#include "platform/posix/terminal_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/keyboard_posix.h"
#include "platform/posix/terminal_restore.h"
#include "platform/pty.h"

namespace verdanix {
namespace {

using testing::Pty;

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
    EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\u2665\x1b[1;2H", pty.output());
    terminal.start_tone();
    terminal.stop_tone();
    EXPECT_EQ("\a", pty.output());
    terminal.give_back(frame);
    EXPECT_EQ("\x1b[?25h\x1b[0m", pty.output());
  }
  EXPECT_EQ("", pty.output()) << "nothing more once given back";
}

TEST(PosixTerminal, ShowsTheCursorWhenNeverGivenBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    PosixTerminal terminal(dup(pty.terminal()), GlyphSet::ascii);
    terminal.show(ScreenFrame{});
    pty.output();
  }
  EXPECT_EQ("\x1b[?25h", pty.output());
}

// What an ending signal leaves behind, seen from outside: a child types a reply in raw
// mode with the cursor hidden, then gets the signal.
struct SignalCase {
  int signal_number;
  bool ignored_at_start;
};

void child_gets_signal(const Pty& pty, SignalCase c) {
  if (c.ignored_at_start) {
    signal(c.signal_number, SIG_IGN);
  }
  install_signal_backstop();
  PosixTerminal terminal(dup(pty.terminal()), GlyphSet::ascii);
  PosixKeyboard keyboard(terminal.fd());
  terminal.show(ScreenFrame{});
  if (!keyboard.begin_reply()) {
    _exit(90);
  }
  raise(c.signal_number);
  _exit(7);  // reached only when the signal is ignored
}

TEST(SignalBackstop, PutsTheTerminalBackThenEndsByTheSignal) {
  const SignalCase cases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGHUP, true}};
  for (const SignalCase& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.modes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      child_gets_signal(pty, c);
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
      EXPECT_TRUE(testing::same_modes(before, pty.modes())) << "signal " << c.signal_number;
    }
  }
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
