#include "platform/terminal_renderer.h"

#include <algorithm>
#include <string_view>

namespace verdanix {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kNormalAttributes = "\x1b[0m";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kIndex =
    "\x1b"
    "D";
constexpr int kDefaultRows = 24;
constexpr int kDefaultColumns = 80;
// Up to this many unchanged cells are sent again rather than jumped over: a cursor move
// costs as many bytes.
constexpr int kMaxRefill = 6;
// Erasing costs a few bytes and redraws every non-blank cell; worth it when far more
// cells changed than the new frame has non-blank ones (a cleared or new page).
constexpr int kClearBias = 16;

}  // namespace

int screen_width_for(int terminal_columns) {
  return terminal_columns == 0 || terminal_columns >= kMaxColumns ? kMaxColumns : 40;
}

TerminalRenderer::TerminalRenderer(GlyphSet glyphs, TerminalSize size) : glyphs_(glyphs) {
  invalidate(size);
}

void TerminalRenderer::invalidate(TerminalSize size) {
  rows_ = size.rows > 0 ? size.rows : kDefaultRows;
  columns_ = size.columns > 0 ? size.columns : kDefaultColumns;
  started_ = false;
  cursor_shown_ = true;  // not known: hidden again before anything is drawn
  at_row_ = 0;
  at_column_ = 0;
}

std::string TerminalRenderer::render(const ScreenFrame& frame) {
  std::string body = draw_cells(frame);
  std::string out;
  if (!body.empty() && cursor_shown_) {
    out += kHideCursor;
    cursor_shown_ = false;
  }
  out += body;
  if (frame.cursor_visible != cursor_shown_) {
    out += frame.cursor_visible ? kShowCursor : kHideCursor;
    cursor_shown_ = frame.cursor_visible;
  }
  return out;
}

// The cells that differ, then the move to the frame's cursor. The cursor always stands at
// the frame's cursor, so whatever follows an abrupt end (the shell's prompt) appears where
// the program's own output stopped. An item ending in blanks leaves the cursor a few
// unchanged cells on: sending those again is shorter than a cursor move.
std::string TerminalRenderer::draw_cells(const ScreenFrame& frame) {
  const int rows = std::min(kScreenRows, rows_);
  const int columns = std::min(std::clamp(frame.width, 1, kMaxColumns), columns_);
  std::string body;
  if (!started_) {
    body += kNormalAttributes;
    clear_screen(body);
    started_ = true;
  } else if (clearing_is_cheaper(frame, rows, columns)) {
    clear_screen(body);
  }
  for (int row = 1; row <= rows; ++row) {
    draw_row(frame, row, columns, body);
  }
  const int cursor_row = std::clamp(frame.cursor_row, 1, rows);
  const int cursor_column = std::clamp(frame.cursor_column, 1, columns);
  go_to(frame, cursor_row, cursor_column, body);
  return body;
}

// As COMMAND.COM starts its prompt on a new row unless the cursor is at a row's start.
std::string TerminalRenderer::give_back(const ScreenFrame& frame) {
  const int drawn_rows = std::min(kScreenRows, rows_);
  const int wanted_row = frame.cursor_column == 1 ? frame.cursor_row : frame.cursor_row + 1;
  const int next_row = std::min(wanted_row, drawn_rows + 1);
  ScreenFrame last = frame;
  last.cursor_visible = true;
  last.cursor_row = std::min(next_row, rows_);
  last.cursor_column = 1;
  std::string out = render(last);
  if (next_row > rows_) {
    out += kIndex;  // the terminal has no row below the last one drawn: make one
  } else if (next_row > drawn_rows) {
    move_cursor(next_row, 1, out);  // below the model, in a terminal taller than it
  }
  out += kNormalAttributes;
  return out;
}

bool TerminalRenderer::clearing_is_cheaper(const ScreenFrame& frame, int rows, int columns) const {
  int changed = 0;
  int non_blank = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = frame.at(row, column);
      changed += cell == shown(row, column) ? 0 : 1;
      non_blank += cell == Cell{} ? 0 : 1;
    }
  }
  return changed > non_blank + kClearBias;
}

void TerminalRenderer::clear_screen(std::string& out) {
  out += kClearScreen;
  shown_.fill(Cell{});
  at_row_ = 1;
  at_column_ = 1;
}

void TerminalRenderer::draw_row(const ScreenFrame& frame, int row, int columns, std::string& out) {
  for (int column = 1; column <= columns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (cell == shown(row, column)) {
      continue;
    }
    go_to(frame, row, column, out);
    put_glyph(row, column, glyph(glyphs_, cell.byte), out);
    shown(row, column) = cell;
  }
}

// Moves the cursor to the cell, by sending the few unchanged cells before it again when
// that is shorter than a cursor move.
void TerminalRenderer::go_to(const ScreenFrame& frame, int row, int column, std::string& out) {
  if (at_row_ == row && at_column_ == column) {
    return;
  }
  if (can_refill(frame, row, column)) {
    for (int between = at_column_; between < column; ++between) {
      put_glyph(row, between, glyph(glyphs_, frame.at(row, between).byte), out);
    }
    return;
  }
  move_cursor(row, column, out);
}

// The cells between the cursor and the column are unchanged ones of this row (every changed
// one before the column has been drawn, which moved the cursor past it).
bool TerminalRenderer::can_refill(const ScreenFrame& frame, int row, int column) const {
  if (at_row_ != row || at_column_ > column || column - at_column_ > kMaxRefill) {
    return false;
  }
  for (int between = at_column_; between < column; ++between) {
    if (glyph(glyphs_, frame.at(row, between).byte).size() != 1) {
      return false;
    }
  }
  return true;
}

void TerminalRenderer::put_glyph(int row, int column, std::string_view text, std::string& out) {
  out += text;
  // The cursor's next place is known only after a one-byte glyph short of the terminal's
  // last column: terminals disagree on the width of some glyphs, and in the last column
  // the cursor waits for a wrap.
  if (text.size() == 1 && column < columns_) {
    at_row_ = row;
    at_column_ = column + 1;
  } else {
    at_row_ = 0;
    at_column_ = 0;
  }
}

void TerminalRenderer::move_cursor(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
  at_row_ = row;
  at_column_ = column;
}

}  // namespace verdanix
