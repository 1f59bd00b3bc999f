#include "platform/posix/keyboard_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/terminal_restore.h"
#include "platform/pty.h"

namespace verdanix {
namespace {

using doubles::Pty;

std::vector<Key> read_keys(PosixKeyboard& keyboard, int count) {
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) {
    const std::optional<Key> key = keyboard.read_key();
    if (!key) {
      break;
    }
    keys.push_back(*key);
  }
  return keys;
}

// The terminal taken for a test and put back at its end, as a run does.
class TakenPty {
 public:
  TakenPty() : taken_(pty_.ok() ? take_terminal(pty_.terminal()) : TakenTerminal{}) {}
  ~TakenPty() { restore_terminal(); }
  TakenPty(const TakenPty&) = delete;
  TakenPty& operator=(const TakenPty&) = delete;
  Pty& pty() { return pty_; }
  const TakenTerminal& taken() const { return taken_; }

 private:
  Pty pty_;
  TakenTerminal taken_;
};

TEST(PosixKeyboard, QuietForTheRunRawOnlyWhileTypingStartUpModesAtTheEnd) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.modes();
  ASSERT_TRUE(take_terminal(pty.terminal()).taken);
  const termios quiet = pty.modes();
  EXPECT_EQ(0u, quiet.c_lflag & (ECHO | ICANON | IEXTEN));
  EXPECT_EQ(0u, quiet.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
  EXPECT_EQ(before.c_lflag & ISIG, quiet.c_lflag & ISIG) << "Ctrl+C still ends the program";
  EXPECT_EQ(before.c_oflag, quiet.c_oflag);  // our own output is processed as before

  PosixKeyboard keyboard(pty.terminal());
  ASSERT_TRUE(keyboard.begin_reply());
  const termios raw = pty.modes();
  EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
  EXPECT_EQ(0u, raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF));
  EXPECT_EQ(before.c_oflag, raw.c_oflag);

  pty.type("a\x03\x1b[1;5D\x7f\rz");
  const std::vector<Key> expected = {{'a', 0}, {3, 0}, {0, kScanLeftArrow}, {8, 0}, {13, 0}};
  EXPECT_EQ(expected, read_keys(keyboard, 5));
  char left = 0;
  EXPECT_EQ(1, read(pty.terminal(), &left, 1)) << "bytes after Enter stay in the terminal";
  EXPECT_EQ('z', left);

  keyboard.end_reply();
  EXPECT_TRUE(doubles::same_modes(quiet, pty.modes())) << "quiet again after the reply";
  keyboard.end_reply();
  EXPECT_TRUE(doubles::same_modes(quiet, pty.modes()));
  restore_terminal();
  EXPECT_TRUE(doubles::same_modes(before, pty.modes()));
  EXPECT_FALSE(keyboard.begin_reply()) << "nothing is held once put back";
}

// Keys typed before the terminal was taken went through the shell's line settings (echo,
// line mode, CR into LF); keys typed after it did not. Both read as typed at the prompt.
TEST(PosixKeyboard, KeysTypedAheadReadAsTypedAtThePrompt) {
  const struct {
    const char* name;
    std::string before;  // typed under the start-up modes
    std::string after;   // typed once the terminal is taken
    std::size_t typed_ahead;
    std::vector<Key> keys;
  } cases[] = {
      {"a whole line: its LF was Enter", "AB\r", "", 3, {{'A', 0}, {'B', 0}, {13, 0}}},
      {"an unfinished line counts too", "AB", "\r", 2, {{'A', 0}, {'B', 0}, {13, 0}}},
      {"the line editor's erase was done", "ABX\x7f\r", "", 3, {{'A', 0}, {'B', 0}, {13, 0}}},
      {"Ctrl+J typed later stays 10", "A", "\n\r", 1, {{'A', 0}, {10, 0}, {13, 0}}},
      {"keys typed later are raw", "", "\x1b[D\x7f\r", 0, {{0, kScanLeftArrow}, {8, 0}, {13, 0}}},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    pty.type(c.before);
    pty.output();  // the echo, drawn over by the program's first frame
    const TakenTerminal taken = take_terminal(pty.terminal());
    EXPECT_EQ(c.typed_ahead, taken.typed_ahead) << c.name;
    pty.type(c.after);
    PosixKeyboard keyboard(pty.terminal(), taken.typed_ahead);
    ASSERT_TRUE(keyboard.begin_reply()) << c.name;
    EXPECT_EQ(c.keys, read_keys(keyboard, static_cast<int>(c.keys.size()))) << c.name;
    EXPECT_EQ("", pty.output()) << c.name << ": nothing typed later is echoed";
    restore_terminal();
  }
}

TEST(PosixKeyboard, LoneEscapeAfterTheWait) {
  TakenPty taken;
  ASSERT_TRUE(taken.taken().taken);
  PosixKeyboard keyboard(taken.pty().terminal());
  ASSERT_TRUE(keyboard.begin_reply());
  taken.pty().type("\x1b");
  EXPECT_EQ((Key{27, 0}), keyboard.read_key());
  taken.pty().type("\x1bOP");
  EXPECT_EQ((Key{0, kScanOther}), keyboard.read_key());
}

TEST(PosixKeyboard, TerminalGoneEndsTheReply) {
  TakenPty taken;
  ASSERT_TRUE(taken.taken().taken);
  PosixKeyboard keyboard(taken.pty().terminal());
  ASSERT_TRUE(keyboard.begin_reply());
  taken.pty().close_controller();
  alarm(5);  // a keyboard that spins or blocks here ends the test run
  EXPECT_EQ(std::nullopt, keyboard.read_key());
  EXPECT_EQ(std::nullopt, keyboard.read_key());
  alarm(0);
}

// A resize while a key is awaited wakes the wait at once (the screen is drawn again), and
// the wait goes on for the key.
TEST(PosixKeyboard, ResizeWakesTheWaitForAKey) {
  install_signal_backstop();
  TakenPty taken;
  ASSERT_TRUE(taken.taken().taken);
  int wakes = 0;
  PosixKeyboard keyboard(taken.pty().terminal(), 0, [&] {
    ++wakes;
    taken.pty().type("k");
  });
  ASSERT_TRUE(keyboard.begin_reply());
  raise(SIGWINCH);
  alarm(5);
  EXPECT_EQ((Key{'k', 0}), keyboard.read_key());
  alarm(0);
  EXPECT_EQ(1, wakes);
  take_redraw_request();
}

TEST(PosixKeyboard, NoTerminalNoReply) {
  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  EXPECT_FALSE(take_terminal(pipe_ends[0]).taken);
  PosixKeyboard keyboard(pipe_ends[0]);
  EXPECT_FALSE(keyboard.begin_reply());
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace verdanix
