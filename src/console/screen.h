#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace verdanix {

/// The 25-row text screen as a pure model: cells, the console cursor, wrapping at the
/// right edge, scrolling of the text window (rows 1 to 24) and the held scroll. No I/O.
/// Its cost follows what is printed: a row's part is written in one pass, a scroll moves
/// row places instead of cells, and every change is marked for the display.
class Screen {
 public:
  static constexpr int kWindowRows = 24;  ///< row 25 is never printed on or scrolled

  /// A blank screen of the given width (80 or 40), cursor at row 1, column 1.
  explicit Screen(int width);

  /// Writes one byte at the cursor, uninterpreted, then moves on (wrap, scroll, hold).
  void put(std::uint8_t byte) { write(std::string_view(reinterpret_cast<char*>(&byte), 1)); }
  /// Writes the bytes one after the other as put does, a row's worth at a time.
  void write(std::string_view bytes);
  /// Column 1 of the next row, after any held scroll; scrolls when on row 24.
  void end_line();
  /// All 25 rows blank; cursor at row 1, column 1; no held scroll.
  void clear();
  /// Moves back one cell (to the end of the row above from column 1, never before
  /// row 1, column 1), blanks it and leaves the cursor on it.
  void erase_back();

  int row() const { return frame_.cursor_row; }
  /// The column the next character goes to; 1 when a scroll is held.
  int column() const { return held_scroll_ ? 1 : frame_.cursor_column; }
  int width() const { return frame_.width; }
  void set_attribute(std::uint8_t attribute) { attribute_ = attribute; }
  void set_cursor_visible(bool visible) { frame_.cursor_visible = visible; }
  /// The frame, with the cells changed since forget_changes marked.
  const ScreenFrame& frame() const { return frame_; }
  /// The display shows the frame now: nothing is marked changed any more.
  void forget_changes() {
    frame_.changed_rows = 0;
    frame_.blanked_rows = 0;
  }

 private:
  /// After the last column is filled: the next row, or a held scroll on row 24.
  void wrap();
  void scroll_window();
  void release_held_scroll();
  void blank_row(int row);
  void mark_changed(int row, int first, int last);

  ScreenFrame frame_;
  std::uint8_t attribute_ = kNormalAttribute;
  bool held_scroll_ = false;  ///< last column of row 24 filled; the scroll waits
};

}  // namespace verdanix
