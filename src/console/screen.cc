#include "console/screen.h"

namespace verdanix {

Screen::Screen(int width) {
  frame_.width = width;
}

void Screen::put(std::uint8_t byte) {
  release_held_scroll();
  frame_.at(frame_.cursor_row, frame_.cursor_column) = Cell{byte, attribute_};
  if (frame_.cursor_column < frame_.width) {
    ++frame_.cursor_column;
  } else if (frame_.cursor_row < kWindowRows) {
    ++frame_.cursor_row;
    frame_.cursor_column = 1;
  } else {
    // The last cell of the window is filled: the scroll waits until more follows, so the
    // row still answers 24 (the paging of the listing depends on it).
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
  for (int row = 1; row <= kScreenRows; ++row) {
    blank_row(row);
  }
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
  for (int row = 1; row < kWindowRows; ++row) {
    for (int column = 1; column <= frame_.width; ++column) {
      frame_.at(row, column) = frame_.at(row + 1, column);
    }
  }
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
  for (int column = 1; column <= frame_.width; ++column) {
    frame_.at(row, column) = Cell{' ', kNormalAttribute};
  }
}

}  // namespace verdanix
