#include "console/screen.h"

#include <algorithm>

namespace verdanix {

Screen::Screen(int width) {
  frame_.width = width;
}

void Screen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    release_held_scroll();
    const auto room = static_cast<std::size_t>(frame_.width - frame_.cursor_column + 1);
    const std::size_t count = std::min(room, bytes.size());
    Cell* cell = &frame_.at(frame_.cursor_row, frame_.cursor_column);
    for (std::size_t i = 0; i < count; ++i) {
      cell[i] = Cell{static_cast<std::uint8_t>(bytes[i]), attribute_};
    }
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
  frame_.cells.fill(Cell{' ', kNormalAttribute});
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
  frame_.at(frame_.cursor_row, frame_.cursor_column) = Cell{' ', attribute_};
}

void Screen::scroll_window() {
  // Rows 2 to 24 move up one row; row 25 stays as it is.
  std::copy(&frame_.at(2, 1), &frame_.at(kWindowRows + 1, 1), &frame_.at(1, 1));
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
  std::fill_n(&frame_.at(row, 1), kMaxColumns, Cell{' ', kNormalAttribute});
}

}  // namespace verdanix
