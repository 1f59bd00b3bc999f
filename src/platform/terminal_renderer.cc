#include "platform/terminal_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

bool is_blank(const ScreenRow& row, int column) {
  return row.bytes[column - 1] == ' ' && row.attributes[column - 1] == kNormalAttribute;
}

bool same_cell(const ScreenRow& one, const ScreenRow& other, int column) {
  return one.bytes[column - 1] == other.bytes[column - 1] &&
         one.attributes[column - 1] == other.attributes[column - 1];
}

// Adds the cells of columns first to last that differ to `changed`, and the change in
// non-blank cells to `non_blank`.
void count_span(const ScreenRow& now, const ScreenRow& was, int first, int last, int& changed,
                int& non_blank) {
  for (int column = first; column <= last; ++column) {
    changed += same_cell(now, was, column) ? 0 : 1;
    non_blank += (is_blank(now, column) ? 0 : 1) - (is_blank(was, column) ? 0 : 1);
  }
}

// Calls visit(row) for each row from 1 to `rows` whose bit is set, in order.
template <typename Visit>
void for_each_marked(std::uint32_t marks, int rows, Visit visit) {
  marks &= rows >= 32 ? ~0U : (1U << rows) - 1;
  while (marks != 0) {
    visit(std::countr_zero(marks) + 1);
    marks &= marks - 1;
  }
}

}  // namespace

int screen_width_for(int terminal_columns) {
  return terminal_columns == 0 || terminal_columns >= kMaxColumns ? kMaxColumns : 40;
}

TerminalRenderer::TerminalRenderer(GlyphSet glyphs, TerminalSize size)
    : rows_(size.rows > 0 ? size.rows : kDefaultRows),
      columns_(size.columns > 0 ? size.columns : kDefaultColumns) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view text = glyph(glyphs, static_cast<std::uint8_t>(byte));
    text.copy(glyphs_[byte].text.data(), glyphs_[byte].text.size());
    glyphs_[byte].length = static_cast<std::uint8_t>(text.size());
  }
}

std::string TerminalRenderer::render(const ScreenFrame& frame) {
  out_length_ = 0;
  emit(kHideCursor);  // room for hiding the cursor, needed only when something is drawn
  const std::size_t placing = draw_cells(frame);
  const std::size_t placing_length = out_length_ - placing;
  const bool hold = !frame.cursor_visible && held_length_ + placing_length <= kHeldRoom;
  std::array<char, kHeldRoom> placing_bytes;
  if (hold) {
    std::memcpy(placing_bytes.data(), out_.data() + placing, placing_length);
    out_length_ = placing;
  }
  const std::string_view drawn = finish_visibility(frame.cursor_visible);
  // What was held goes out in front of anything drawn; a frame that only moves the
  // hidden cursor sends nothing, its move waits behind the ones held already.
  std::string sent;
  if (!hold || !drawn.empty()) {
    sent.reserve(held_length_ + drawn.size());
    sent.append(held_back()).append(drawn);
    held_length_ = 0;
  }
  if (hold) {
    std::memcpy(held_.data() + held_length_, placing_bytes.data(), placing_length);
    held_length_ += placing_length;
  }
  return sent;
}

// The output made, from the hiding of the cursor when something was drawn and it was shown,
// ending with the cursor shown or hidden as wanted.
std::string_view TerminalRenderer::finish_visibility(bool visible) {
  std::size_t start = 0;
  if (out_length_ == kHideCursor.size() || !cursor_shown_) {
    start = kHideCursor.size();
  } else {
    cursor_shown_ = false;
  }
  if (visible != cursor_shown_) {
    emit(visible ? kShowCursor : kHideCursor);
    cursor_shown_ = visible;
  }
  return {out_.data() + start, out_length_ - start};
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
    out_length_ = 0;
    move_cursor(next_row, 1);  // below the model, in a terminal taller than it
    out.append(out_.data(), out_length_);
  }
  out += kNormalAttributes;
  return out;
}

void TerminalRenderer::invalidate() {
  started_ = false;
  held_length_ = 0;      // the screen is erased before anything is drawn again
  cursor_shown_ = true;  // not known: hidden again before drawing
  at_row_ = 0;
  at_column_ = 0;
}

void TerminalRenderer::invalidate(TerminalSize size) {
  rows_ = size.rows > 0 ? size.rows : kDefaultRows;
  columns_ = size.columns > 0 ? size.columns : kDefaultColumns;
  invalidate();
}

// The cells that differ, then the bytes that place the cursor at the frame's cursor, which
// start at the index returned. An item ending in blanks leaves the cursor a few unchanged
// cells on: sending those again is shorter than a move. Only the cells the frame marks
// changed are looked at.
std::size_t TerminalRenderer::draw_cells(const ScreenFrame& frame) {
  const int rows = std::min(kScreenRows, rows_);
  const int columns = std::min(std::clamp(frame.width, 1, kMaxColumns), columns_);
  bool redraw = false;  // the screen was erased: every non-blank cell is drawn
  RowCounts non_blank{};
  if (!started_) {
    emit(kNormalAttributes);
    clear_screen();
    started_ = true;
    redraw = true;
    count_changes(frame, rows, columns, true, non_blank);
  } else if (erasing_may_pay(frame, rows, columns)) {
    const int changed = count_changes(frame, rows, columns, false, non_blank);
    int non_blank_total = 0;
    for (int count : non_blank) {
      non_blank_total += count;
    }
    if (changed > non_blank_total + kClearBias) {
      clear_screen();
      redraw = true;
    }
  }
  if (redraw) {
    for (int row = 1; row <= rows; ++row) {
      if (non_blank[row - 1] > 0) {
        draw_row(frame, row, 1, columns);
      }
    }
  } else {
    for_each_marked(frame.changed_rows, rows, [&](int row) {
      if (!ScreenFrame::marked(frame.blanked_rows, row) || shown_non_blank_[row - 1] > 0) {
        const ColumnSpan& span = frame.changed_columns[row - 1];
        draw_row(frame, row, span.first, std::min<int>(span.last, columns));
      }
    });
  }
  const std::size_t placing = out_length_;
  const int cursor_row = std::clamp(frame.cursor_row, 1, rows);
  const int cursor_column = std::clamp(frame.cursor_column, 1, columns);
  go_to(frame, cursor_row, cursor_column);
  return placing;
}

// At most every marked cell changes, and at least the unmarked non-blank cells stay.
bool TerminalRenderer::erasing_may_pay(const ScreenFrame& frame, int rows, int columns) const {
  int may_change = 0;
  int marked_non_blank = 0;
  for_each_marked(frame.changed_rows, rows, [&](int row) {
    marked_non_blank += shown_non_blank_[row - 1];
    if (ScreenFrame::marked(frame.blanked_rows, row)) {
      may_change += shown_non_blank_[row - 1];
    } else {
      const ColumnSpan& span = frame.changed_columns[row - 1];
      may_change += std::max(0, std::min<int>(span.last, columns) - span.first + 1);
    }
  });
  return may_change > shown_non_blank_total_ - marked_non_blank + kClearBias;
}

// Only the marked cells can differ, so the counts of unmarked rows stay as they were. On a
// screen just erased every cell is counted: nothing is known of the frame shown before.
int TerminalRenderer::count_changes(const ScreenFrame& frame, int rows, int columns,
                                    bool every_cell, RowCounts& non_blank) const {
  int changed = 0;
  non_blank = shown_non_blank_;
  for (int row = 1; row <= rows; ++row) {
    int& count = non_blank[row - 1];
    if (every_cell) {
      count_span(frame.row(row), shown_[row - 1], 1, columns, changed, count);
    } else if (ScreenFrame::marked(frame.blanked_rows, row)) {
      changed += count;
      count = 0;
    } else if (ScreenFrame::marked(frame.changed_rows, row)) {
      const ColumnSpan& span = frame.changed_columns[row - 1];
      count_span(frame.row(row), shown_[row - 1], span.first, std::min<int>(span.last, columns),
                 changed, count);
    }
  }
  return changed;
}

void TerminalRenderer::clear_screen() {
  emit(kClearScreen);
  shown_ = kBlankRows;
  shown_non_blank_.fill(0);
  shown_non_blank_total_ = 0;
  at_row_ = 1;
  at_column_ = 1;
}

// Draws the cells that differ and keeps the row's count of non-blank cells.
void TerminalRenderer::draw_row(const ScreenFrame& frame, int row, int first, int last) {
  const ScreenRow& cells = frame.row(row);
  ScreenRow& was = shown_[row - 1];
  int non_blank_change = 0;
  for (int column = first; column <= last; ++column) {
    if (same_cell(cells, was, column)) {
      continue;
    }
    if (at_row_ != row || at_column_ != column) {
      go_to(frame, row, column);
    }
    put_glyph(row, column, cells.bytes[column - 1]);
    non_blank_change += (is_blank(cells, column) ? 0 : 1) - (is_blank(was, column) ? 0 : 1);
    was.bytes[column - 1] = cells.bytes[column - 1];
    was.attributes[column - 1] = cells.attributes[column - 1];
  }
  shown_non_blank_[row - 1] += non_blank_change;
  shown_non_blank_total_ += non_blank_change;
}

// Moves the cursor to the cell, by sending the few unchanged cells before it again when
// that is shorter than a cursor move.
void TerminalRenderer::go_to(const ScreenFrame& frame, int row, int column) {
  if (at_row_ == row && at_column_ == column) {
    return;
  }
  if (can_refill(frame, row, column)) {
    const ScreenRow& cells = frame.row(row);
    for (int between = at_column_; between < column; ++between) {
      put_glyph(row, between, cells.bytes[between - 1]);
    }
    return;
  }
  move_cursor(row, column);
}

// The cells between the cursor and the column are unchanged ones of this row (every changed
// one before the column has been drawn, which moved the cursor past it).
bool TerminalRenderer::can_refill(const ScreenFrame& frame, int row, int column) const {
  if (at_row_ != row || at_column_ > column || column - at_column_ > kMaxRefill) {
    return false;
  }
  const ScreenRow& cells = frame.row(row);
  for (int between = at_column_; between < column; ++between) {
    if (glyphs_[cells.bytes[between - 1]].length != 1) {
      return false;
    }
  }
  return true;
}

void TerminalRenderer::put_glyph(int row, int column, std::uint8_t byte) {
  const Glyph& glyph = glyphs_[byte];
  // Copied whole: the output has room for a padded glyph past any output.
  std::memcpy(out_.data() + out_length_, glyph.text.data(), glyph.text.size());
  out_length_ += glyph.length;
  // The cursor's next place is known only after a one-byte glyph short of the terminal's
  // last column: terminals disagree on the width of some glyphs, and in the last column
  // the cursor waits for a wrap.
  if (glyph.length == 1 && column < columns_) {
    at_row_ = row;
    at_column_ = column + 1;
  } else {
    at_row_ = 0;
    at_column_ = 0;
  }
}

void TerminalRenderer::move_cursor(int row, int column) {
  emit("\x1b[");
  emit_number(row);
  emit(";");
  emit_number(column);
  emit("H");
  at_row_ = row;
  at_column_ = column;
}

void TerminalRenderer::emit(std::string_view text) {
  std::memcpy(out_.data() + out_length_, text.data(), text.size());
  out_length_ += text.size();
}

// Rows and columns have at most three digits.
void TerminalRenderer::emit_number(int value) {
  char digits[3];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 3);
  while (count > 0) {
    out_[out_length_++] = digits[--count];
  }
}

}  // namespace verdanix
