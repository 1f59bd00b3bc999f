#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace verdanix {

Screen::Screen(int width) {
  frame_.width = width;
}

void Screen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    release_held_scroll();
    const auto room = static_cast<std::size_t>(frame_.width - frame_.cursor_column + 1);
    const std::size_t count = std::min(room, bytes.size());
    ScreenRow& row = frame_.row(frame_.cursor_row);
    const auto column = static_cast<std::size_t>(frame_.cursor_column - 1);
    std::memcpy(&row.bytes[column], bytes.data(), count);
    std::memset(&row.attributes[column], attribute_, count);
    mark_changed(frame_.cursor_row, frame_.cursor_column,
                 frame_.cursor_column + static_cast<int>(count) - 1);
    bytes.remove_prefix(count);
    frame_.cursor_column += static_cast<int>(count);
    if (frame_.cursor_column > frame_.width) {
      wrap();
    }
  }
}

void Screen::wrap() {
  if (frame_.cursor_row < kWindowRows) {
    ++frame_.cursor_row;
    frame_.cursor_column = 1;
  } else {
    // The last cell of the window is filled: the scroll waits until more follows, so the
    // row still answers 24 (the paging of the listing depends on it).
    frame_.cursor_column = frame_.width;
    held_scroll_ = true;
  }
}

void Screen::end_line() {
  release_held_scroll();
  frame_.cursor_column = 1;
  if (frame_.cursor_row < kWindowRows) {
    ++frame_.cursor_row;
  } else {
    scroll_window();
  }
}

void Screen::clear() {
  frame_.storage = kBlankRows;
  frame_.changed_rows = ScreenFrame::kEveryRow;
  frame_.blanked_rows = ScreenFrame::kEveryRow;
  frame_.changed_columns.fill(ColumnSpan{});
  frame_.cursor_row = 1;
  frame_.cursor_column = 1;
  held_scroll_ = false;
}

void Screen::erase_back() {
  if (held_scroll_) {
    // The cursor still stands on the last cell written.
    held_scroll_ = false;
  } else if (frame_.cursor_column > 1) {
    --frame_.cursor_column;
  } else if (frame_.cursor_row > 1) {
    --frame_.cursor_row;
    frame_.cursor_column = frame_.width;
  }
  frame_.set(frame_.cursor_row, frame_.cursor_column, Cell{' ', attribute_});
  mark_changed(frame_.cursor_row, frame_.cursor_column, frame_.cursor_column);
}

void Screen::scroll_window() {
  // Rows 2 to 24 move up one row and the old row 1's place becomes row 24; row 25 stays.
  std::rotate(frame_.order.begin(), frame_.order.begin() + 1, frame_.order.begin() + kWindowRows);
  constexpr std::uint32_t kMovedRows = (1U << (kWindowRows - 1)) - 1;  // rows 1 to 23
  frame_.changed_rows |= kMovedRows;
  frame_.blanked_rows &= ~kMovedRows;
  std::fill_n(frame_.changed_columns.begin(), kWindowRows - 1, ColumnSpan{});
  blank_row(kWindowRows);
}

void Screen::release_held_scroll() {
  if (held_scroll_) {
    held_scroll_ = false;
    scroll_window();
    frame_.cursor_column = 1;
  }
}

void Screen::blank_row(int row) {
  frame_.row(row) = kBlankRow;
  const std::uint32_t bit = 1U << (row - 1);
  frame_.changed_rows |= bit;
  frame_.blanked_rows |= bit;
  frame_.changed_columns[row - 1] = ColumnSpan{};
}

void Screen::mark_changed(int row, int first, int last) {
  const std::uint32_t bit = 1U << (row - 1);
  ColumnSpan& span = frame_.changed_columns[row - 1];
  if ((frame_.changed_rows & bit) == 0) {
    frame_.changed_rows |= bit;
    span = ColumnSpan{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last)};
  } else {
    span.first = static_cast<std::uint8_t>(std::min<int>(span.first, first));
    span.last = static_cast<std::uint8_t>(std::max<int>(span.last, last));
  }
  frame_.blanked_rows &= ~bit;
}

}  // namespace verdanix
