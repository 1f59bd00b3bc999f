#pragma once

#include <array>
#include <cstdint>

namespace verdanix {

inline constexpr int kScreenRows = 25;
inline constexpr int kMaxColumns = 80;
inline constexpr std::uint8_t kNormalAttribute = 0x07;  ///< light grey on black

/// One character cell of the text screen.
struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// What the text screen should show: 25 rows of `width` cells, and the display cursor.
/// Rows and columns count from 1.
struct ScreenFrame {
  int width = kMaxColumns;  ///< 80 or 40
  std::array<Cell, kScreenRows * kMaxColumns> cells{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;

  Cell& at(int row, int column) { return cells[(row - 1) * kMaxColumns + (column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[(row - 1) * kMaxColumns + (column - 1)];
  }
};

/// The text screen. Abstract so it can be replaced by a recording double in tests;
/// the real one draws into the controlling terminal, or keeps nothing when headless.
class Display {
 public:
  virtual ~Display() = default;
  /// Columns of the text screen, fixed at start-up: 80, or 40 on a narrower display.
  virtual int width() const = 0;
  /// Makes the display show exactly this frame; called once after every console operation.
  virtual void show(const ScreenFrame& frame) = 0;
  /// Gives the display back at the end: the cursor visible where the frame puts it, with
  /// its start-up shape, and the display's own settings as they were.
  virtual void give_back(const ScreenFrame& frame) = 0;
};

}  // namespace verdanix
