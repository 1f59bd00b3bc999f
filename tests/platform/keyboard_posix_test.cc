#include "platform/posix/keyboard_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/pty.h"

namespace verdanix {
namespace {

using testing::Pty;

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

TEST(PosixKeyboard, RawOnlyWhileTypingAndPutBackAtOnce) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.modes();
  PosixKeyboard keyboard(pty.terminal());
  ASSERT_TRUE(keyboard.begin_reply());

  const termios raw = pty.modes();
  EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
  EXPECT_EQ(0u, raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF));
  EXPECT_EQ(before.c_oflag, raw.c_oflag);  // our own output is processed as before

  pty.type("a\x03\x1b[1;5D\x7f\rz");
  const std::vector<Key> expected = {{'a', 0}, {3, 0}, {0, kScanLeftArrow}, {8, 0}, {13, 0}};
  EXPECT_EQ(expected, read_keys(keyboard, 5));
  char left = 0;
  EXPECT_EQ(1, read(pty.terminal(), &left, 1)) << "bytes after Enter stay in the terminal";
  EXPECT_EQ('z', left);

  keyboard.end_reply();
  EXPECT_TRUE(testing::same_modes(before, pty.modes()));
  keyboard.end_reply();
  EXPECT_TRUE(testing::same_modes(before, pty.modes()));
}

TEST(PosixKeyboard, LoneEscapeAfterTheWait) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixKeyboard keyboard(pty.terminal());
  ASSERT_TRUE(keyboard.begin_reply());
  pty.type("\x1b");
  EXPECT_EQ((Key{27, 0}), keyboard.read_key());
  pty.type("\x1bOP");
  EXPECT_EQ((Key{0, kScanOther}), keyboard.read_key());
}

TEST(PosixKeyboard, TerminalGoneEndsTheReply) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PosixKeyboard keyboard(pty.terminal());
  ASSERT_TRUE(keyboard.begin_reply());
  pty.close_controller();
  alarm(5);  // a keyboard that spins or blocks here ends the test run
  EXPECT_EQ(std::nullopt, keyboard.read_key());
  EXPECT_EQ(std::nullopt, keyboard.read_key());
  alarm(0);
}

TEST(PosixKeyboard, NoTerminalNoReply) {
  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  PosixKeyboard keyboard(pipe_ends[0]);
  EXPECT_FALSE(keyboard.begin_reply());
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace verdanix
