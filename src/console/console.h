#pragma once

#include "common/byte_text.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace verdanix {

/// The platform parts the console works through.
struct ConsoleDevices {
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
  CommandLine& command_line;
};

/// The argument text as the program takes it: the command line's text with its leading
/// blanks removed; empty when nothing else is left. Not yet a ByteText, so that a text
/// past the limit can still be looked at.
std::string_view argument_from(std::string_view command_line_text);

/// The text screen with the program's own cursor, the closing tone, the keyboard reply and
/// the command line. After every operation the display shows exactly the screen model.
class Console {
 public:
  explicit Console(ConsoleDevices devices);

  /// Shows one item; moves to a new row first when it would not fit but fits a whole row.
  void print_item(std::string_view text);
  /// Writes the characters at the cursor, wrapping and scrolling, without the fit rule.
  void write_text(std::string_view text);
  /// Shows number_text(value) and one blank as one item.
  void print_number(long value);
  /// Cursor to column 1 of the next row (doing a held scroll first).
  void end_line();
  /// All 25 rows blank, cursor at row 1, column 1.
  void clear();
  /// The console cursor's row, from 1 at the top.
  int row() const { return screen_.row(); }
  /// The bell, then a pause of 8 ticks of the PC clock; silent and instant when headless.
  void tone();
  /// Sets the text colour to light grey on black (the only colour this program uses).
  void set_normal_attribute() { screen_.set_attribute(kNormalAttribute); }

  /// The command-line argument, leading blanks removed; empty when there is none. Failure
  /// 15 when it is longer than a text may be.
  ByteText command_argument() const;
  /// Shows the prompt and "? ", reads a reply with the line editor, moves to a new row
  /// and returns the reply's first field. Failure 68 headless, 57 when the keyboard goes.
  ByteText ask(const ByteText& prompt);

  /// Stops the tone and gives the display back with its cursor at the console cursor.
  void give_back();

  const Screen& screen() const { return screen_; }

 private:
  void present();
  void apply(const EditStep& step);

  ConsoleDevices devices_;
  Screen screen_;
};

}  // namespace verdanix
