#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"
#include "doubles/devices.h"

namespace verdanix {
namespace {

using doubles::FakeClock;
using doubles::FixedCommandLine;
using doubles::RecordingDisplay;
using doubles::RecordingSpeaker;
using doubles::ScriptedKeyboard;

// A console over recording doubles.
struct ConsoleRig {
  explicit ConsoleRig(int width = 80, std::string arguments = "", bool terminal = true)
      : display(width),
        keyboard(terminal),
        speaker(terminal),
        command_line(std::move(arguments)),
        console(ConsoleDevices{display, keyboard, speaker, clock, command_line}) {}

  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  FakeClock clock;
  FixedCommandLine command_line;
  Console console;
};

int failure_number_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

TEST(Console, FitRuleMovesAnItemThatWouldRunPastTheRow) {
  ConsoleRig rig;
  rig.console.write_text(std::string(74, '.'));
  rig.console.print_item(std::string(10, 'a'));
  EXPECT_EQ(2, rig.console.row());
  EXPECT_EQ(std::string(10, 'a'), rig.display.row_text(2));

  ConsoleRig wide;
  wide.console.write_text(std::string(74, '.'));
  wide.console.print_item(std::string(81, 'b'));  // longer than a row: starts where it is
  EXPECT_EQ(std::string(74, '.') + "bbbbbb", wide.display.row_text(1));
  EXPECT_EQ(std::string(75, 'b'), wide.display.row_text(2));

  ConsoleRig exact;
  exact.console.write_text(std::string(70, '.'));
  exact.console.print_item(std::string(10, 'c'));  // ends exactly in column 80: fits
  EXPECT_EQ(std::string(70, '.') + std::string(10, 'c'), exact.display.row_text(1));
}

TEST(Console, NumbersAreItemsWithSignPositionAndTrailingBlank) {
  ConsoleRig rig;
  rig.console.print_item("Processing ");
  rig.console.print_number(100);
  rig.console.print_item(" bytes");
  EXPECT_EQ("Processing  100  bytes", rig.display.row_text(1));

  ConsoleRig edge;
  edge.console.write_text(std::string(75, '.'));
  edge.console.print_number(32750);  // " 32750 " is 7 cells: it moves to the next row
  EXPECT_EQ(" 32750", edge.display.row_text(2));
}

TEST(Console, ClearThenThreeLinesAnswersRow4AndEveryOperationIsShown) {
  ConsoleRig rig;
  rig.console.write_text("junk");
  rig.console.clear();
  for (const char* line : {"one", "two", "three"}) {
    rig.console.print_item(line);
    rig.console.end_line();
  }
  EXPECT_EQ(4, rig.console.row());
  EXPECT_EQ(8, rig.display.shows);
  EXPECT_EQ("one", rig.display.row_text(1));
  EXPECT_FALSE(rig.display.last_frame.cursor_visible);
}

TEST(Console, FortyColumnDisplayWrapsAt40) {
  ConsoleRig rig(40);
  rig.console.print_item(std::string(41, 'x'));
  EXPECT_EQ(std::string(40, 'x'), rig.display.row_text(1));
  EXPECT_EQ("x", rig.display.row_text(2));
  rig.console.write_text(std::string(30, '.'));
  rig.console.print_item(std::string(11, 'y'));
  EXPECT_EQ(std::string(11, 'y'), rig.display.row_text(3));
}

TEST(Console, ToneRingsThenWaitsEightTicksOfThePcClock) {
  ConsoleRig rig;
  rig.clock.now_ = 1'000;
  rig.console.tone();
  EXPECT_EQ(1, rig.speaker.tones_started);
  ASSERT_EQ(1u, rig.clock.deadlines.size());
  const std::int64_t pause = rig.clock.deadlines[0] - 1'000;
  EXPECT_NEAR(8.0 / 18.2065, pause / 1e9, 1e-6);

  ConsoleRig headless(80, "", false);
  headless.console.tone();
  EXPECT_EQ(0, headless.speaker.tones_started);
  EXPECT_TRUE(headless.clock.deadlines.empty()) << "silent and instant";
}

TEST(Console, CommandArgumentLosesOnlyLeadingBlanks) {
  const struct {
    const char* raw;
    const char* argument;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  name.bas", "name.bas"},
      {"a b", "a b"},
      {"X.BAS  ", "X.BAS  "},
      {" \tTab", "\tTab"},
  };
  for (const auto& c : cases) {
    ConsoleRig rig(80, c.raw);
    EXPECT_EQ(c.argument, rig.console.command_argument().view()) << '[' << c.raw << ']';
  }
}

TEST(Console, ACommandArgumentPastTheLimitIsFailure15AtTheCommandLine) {
  ConsoleRig fits(80, "  " + std::string(32750, 'N'));
  EXPECT_EQ(32750u, fits.console.command_argument().length()) << "the leading blanks do not count";
  ConsoleRig too_long(80, std::string(32751, 'N'));
  try {
    too_long.console.command_argument();
    FAIL() << "an argument past the limit was taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(15, failure.number);
    EXPECT_EQ(41, failure.place);
  }
}

TEST(Console, AskShowsPromptEchoesKeysAndReturnsTheFirstField) {
  ConsoleRig rig;
  rig.keyboard.type("  DEMX");
  rig.keyboard.press(Key{8, 0});
  rig.keyboard.type("O.BAS,rest\r");
  const ByteText name = rig.console.ask("APPLE ][ BASIC file to translate: ");
  EXPECT_EQ("DEMO.BAS", name.view());
  EXPECT_EQ("APPLE ][ BASIC file to translate: ?   DEMO.BAS,rest", rig.display.row_text(1));
  EXPECT_EQ(2, rig.console.row());
  EXPECT_FALSE(rig.display.last_frame.cursor_visible);
  EXPECT_FALSE(rig.keyboard.in_reply) << "raw mode ends with the reply";
}

TEST(Console, BackspaceAtColumn1OfAWrappedRowErasesTheRowAbove) {
  ConsoleRig rig;
  rig.keyboard.type(std::string(44, 'n') + "W");  // 36 + 44 = 80 cells, then row 2
  rig.keyboard.press(Key{8, 0});
  rig.keyboard.press(Key{8, 0});
  rig.keyboard.type("\r");
  rig.console.ask("APPLE ][ BASIC file to translate: ");
  EXPECT_EQ("APPLE ][ BASIC file to translate: ? " + std::string(43, 'n'), rig.display.row_text(1));
  EXPECT_EQ("", rig.display.row_text(2));
}

TEST(Console, AskFailsWithoutAKeyboardOrWhenItGoesAway) {
  ConsoleRig headless(80, "", false);
  EXPECT_EQ(68, failure_number_of([&] { headless.console.ask("Q"); }));
  EXPECT_EQ("Q?", headless.display.row_text(1));

  ConsoleRig hang_up;
  hang_up.keyboard.type("PARTIAL");  // no Enter: the keys run out
  EXPECT_EQ(57, failure_number_of([&] { hang_up.console.ask("Q"); }));
  EXPECT_FALSE(hang_up.keyboard.in_reply);
}

TEST(Console, CursorIsVisibleOnlyWhileTyping) {
  ConsoleRig rig;
  rig.keyboard.type("A\r");
  rig.console.ask("Q");
  EXPECT_FALSE(rig.display.last_frame.cursor_visible);
  rig.console.give_back();
  EXPECT_TRUE(rig.display.given_back);
  EXPECT_TRUE(rig.display.last_frame.cursor_visible);
  EXPECT_EQ(2, rig.display.last_frame.cursor_row);
  EXPECT_EQ(1, rig.display.last_frame.cursor_column);
}

}  // namespace
}  // namespace verdanix
