#pragma once

#include <array>
#include <string>

#include "platform/display.h"
#include "platform/glyphs.h"

namespace verdanix {

/// The terminal's size in character cells; 0 where the terminal does not tell.
struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

/// The text screen's width on a terminal this many columns wide: 80 when it has at least
/// 80 columns (or does not tell), otherwise 40.
int screen_width_for(int terminal_columns);

/// Turns screen frames into the bytes that make a terminal show them, in its top-left
/// corner. Keeps the frame the terminal shows and sends only the cells that differ.
///
/// It sends glyph bytes and only these sequences (ESC is byte 27):
///   ESC[?25l  hide the cursor          ESC[?25h  show the cursor
///   ESC[0m    normal attributes        ESC[H ESC[2J  cursor home, erase the screen
///   ESC[r;cH  cursor to row r, column c (decimal, from 1)
///   ESC D     index: down one row, scrolling at the bottom (only when giving back)
/// No cell byte is ever sent as a control character, and no CR, LF or tab is sent, so the
/// output does not depend on the terminal's output processing.
class TerminalRenderer {
 public:
  /// A terminal of the given size (0 rows: 24; 0 columns: 80), in an unknown state.
  TerminalRenderer(GlyphSet glyphs, TerminalSize size);

  /// The bytes that make the terminal show the frame. The first call erases the screen;
  /// the cursor is hidden while drawing and left at the frame's cursor, visible only
  /// when frame.cursor_visible. Empty when the terminal already shows the frame.
  std::string render(const ScreenFrame& frame);
  /// As render, then normal attributes and the cursor visible where the shell's prompt may
  /// follow without covering a drawn cell: at the frame's cursor when that is in column 1
  /// of a row the terminal has, else at the start of the next row, scrolling the terminal
  /// by one row when it has no row below the last one drawn.
  std::string give_back(const ScreenFrame& frame);
  /// Forgets what the terminal shows (it was resized, cleared or drawn over) and takes its
  /// size now: the next render draws the whole frame again.
  void invalidate(TerminalSize size);
  /// True when the terminal's cursor is visible after the output so far.
  bool cursor_shown() const { return cursor_shown_; }

 private:
  std::string draw_cells(const ScreenFrame& frame);
  bool clearing_is_cheaper(const ScreenFrame& frame, int rows, int columns) const;
  void clear_screen(std::string& out);
  void draw_row(const ScreenFrame& frame, int row, int columns, std::string& out);
  void go_to(const ScreenFrame& frame, int row, int column, std::string& out);
  bool can_refill(const ScreenFrame& frame, int row, int column) const;
  void put_glyph(int row, int column, std::string_view text, std::string& out);
  void move_cursor(int row, int column, std::string& out);
  Cell& shown(int row, int column) { return shown_[(row - 1) * kMaxColumns + (column - 1)]; }
  const Cell& shown(int row, int column) const {
    return shown_[(row - 1) * kMaxColumns + (column - 1)];
  }

  GlyphSet glyphs_;
  int rows_;     ///< the terminal's rows
  int columns_;  ///< the terminal's columns
  bool started_ = false;
  std::array<Cell, kScreenRows * kMaxColumns> shown_{};  ///< what the terminal shows
  int at_row_ = 0;     ///< where the terminal's cursor stands; 0 when not known
  int at_column_ = 0;  ///< the same; past the last column it is not known (pending wrap)
  bool cursor_shown_ = true;
};

}  // namespace verdanix
