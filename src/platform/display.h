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

/// One row of the text screen: its character bytes and, apart, their attributes, so a
/// row's part is written with one copy of the bytes and one fill of the attribute.
struct ScreenRow {
  std::array<std::uint8_t, kMaxColumns> bytes;
  std::array<std::uint8_t, kMaxColumns> attributes;
  friend bool operator==(const ScreenRow&, const ScreenRow&) = default;
};

/// A row of blanks in normal colours.
constexpr ScreenRow blank_screen_row() {
  ScreenRow row{};
  row.bytes.fill(' ');
  row.attributes.fill(kNormalAttribute);
  return row;
}

/// A whole screen of blank rows.
constexpr std::array<ScreenRow, kScreenRows> filled_with_blank_rows() {
  std::array<ScreenRow, kScreenRows> rows{};
  rows.fill(blank_screen_row());
  return rows;
}

inline constexpr ScreenRow kBlankRow = blank_screen_row();
inline constexpr std::array<ScreenRow, kScreenRows> kBlankRows = filled_with_blank_rows();

/// Rows stored in screen order: row r in place r - 1.
constexpr std::array<std::uint8_t, kScreenRows> stored_in_order() {
  std::array<std::uint8_t, kScreenRows> order{};
  for (int row = 0; row < kScreenRows; ++row) {
    order[row] = static_cast<std::uint8_t>(row);
  }
  return order;
}

/// Columns first to last of a row.
struct ColumnSpan {
  std::uint8_t first = 1;
  std::uint8_t last = kMaxColumns;
};

/// What the text screen should show: 25 rows of `width` cells, and the display cursor.
/// Rows and columns count from 1. A row stays where it is stored while the window
/// scrolls: only the order of the rows changes.
///
/// The frame marks what changed since the display was last shown it: only the marked
/// columns of the marked rows can differ. A frame made by hand marks every cell.
struct ScreenFrame {
  static constexpr std::uint32_t kEveryRow = (1U << kScreenRows) - 1;

  int width = kMaxColumns;  ///< 80 or 40
  std::array<ScreenRow, kScreenRows> storage = kBlankRows;
  std::array<std::uint8_t, kScreenRows> order = stored_in_order();  ///< row r: storage[order[r-1]]
  std::uint32_t changed_rows = kEveryRow;                 ///< bit r-1 set: row r may differ
  std::uint32_t blanked_rows = 0;                         ///< bit r-1 set: row r is all blanks now
  std::array<ColumnSpan, kScreenRows> changed_columns{};  ///< of each changed row
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;

  ScreenRow& row(int row) { return storage[order[row - 1]]; }
  const ScreenRow& row(int row) const { return storage[order[row - 1]]; }
  Cell at(int row, int column) const {
    const ScreenRow& cells = this->row(row);
    return Cell{cells.bytes[column - 1], cells.attributes[column - 1]};
  }
  void set(int row, int column, Cell cell) {
    ScreenRow& cells = this->row(row);
    cells.bytes[column - 1] = cell.byte;
    cells.attributes[column - 1] = cell.attribute;
  }
  static bool marked(std::uint32_t rows, int row) { return (rows >> (row - 1) & 1U) != 0; }
};

/// The text screen. Abstract so it can be replaced by a recording double in tests;
/// the real one draws into the controlling terminal, or keeps nothing when headless.
class Display {
 public:
  virtual ~Display() = default;
  /// Columns of the text screen, fixed at start-up: 80, or 40 on a narrower display.
  virtual int width() const = 0;
  /// Makes the display show exactly this frame; called once after every console operation.
  /// Cells outside the frame's marked changes are as in the frame shown before.
  virtual void show(const ScreenFrame& frame) = 0;
  /// Gives the display back at the end: the cursor visible where the frame puts it, with
  /// its start-up shape, and the display's own settings as they were.
  virtual void give_back(const ScreenFrame& frame) = 0;
};

}  // namespace verdanix
