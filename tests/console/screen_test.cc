#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace verdanix {
namespace {

void put_text(Screen& screen, const std::string& text) {
  for (char c : text) {
    screen.put(static_cast<std::uint8_t>(c));
  }
}

std::string row_text(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.width(); ++column) {
    text.push_back(static_cast<char>(screen.frame().at(row, column).byte));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen, AFullRowThenALineEndLeavesAnEmptyRow) {
  Screen screen(80);
  put_text(screen, std::string(80, 'x'));
  EXPECT_EQ(2, screen.row());
  EXPECT_EQ(1, screen.column());
  screen.end_line();
  EXPECT_EQ(3, screen.row());
}

TEST(Screen, StoresControlBytesAsTheyAre) {
  Screen screen(80);
  put_text(screen, "\r\n\a\t\x1b");
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(6, screen.column());
  EXPECT_EQ('\n', screen.frame().at(1, 2).byte);
  EXPECT_EQ(0x1b, screen.frame().at(1, 5).byte);
}

TEST(Screen, FillingRow24HoldsTheScrollUntilMoreIsWritten) {
  Screen screen(80);
  for (int row = 1; row < 24; ++row) {
    put_text(screen, "row" + std::to_string(row));
    screen.end_line();
  }
  put_text(screen, std::string(80, 'L'));
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(1, screen.column()) << "the scroll is held";
  EXPECT_EQ("row1", row_text(screen, 1)) << "nothing has scrolled yet";

  screen.put('N');  // the next character scrolls first
  EXPECT_EQ("row2", row_text(screen, 1));
  EXPECT_EQ(std::string(80, 'L'), row_text(screen, 23));
  EXPECT_EQ("N", row_text(screen, 24));
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(2, screen.column());
}

TEST(Screen, ALineEndAfterAHeldScrollScrollsTwice) {
  Screen screen(80);
  for (int row = 1; row < 24; ++row) {
    put_text(screen, "row" + std::to_string(row));
    screen.end_line();
  }
  put_text(screen, std::string(80, 'L'));
  screen.end_line();
  EXPECT_EQ(std::string(80, 'L'), row_text(screen, 22));
  EXPECT_EQ("", row_text(screen, 23));
  EXPECT_EQ("", row_text(screen, 24));
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(1, screen.column());
}

TEST(Screen, Row25IsNeverWrittenOrScrolled) {
  Screen screen(40);
  for (int i = 0; i < 100; ++i) {
    put_text(screen, std::string(57, static_cast<char>('a' + i % 26)));
    screen.end_line();
  }
  EXPECT_EQ("", row_text(screen, 25));
  EXPECT_EQ(24, screen.row());
}

TEST(Screen, ClearBlanksAllRowsAndDropsAHeldScroll) {
  Screen screen(80);
  for (int row = 1; row < 24; ++row) {
    screen.end_line();
  }
  put_text(screen, std::string(80, 'x'));
  ASSERT_EQ(1, screen.column()) << "the scroll is held";
  screen.clear();
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ("", row_text(screen, row));
  }
  screen.put('a');  // a scroll still held would move everything up first
  EXPECT_EQ("a", row_text(screen, 1));
  EXPECT_EQ(2, screen.column());
}

TEST(Screen, EraseBackCrossesToTheRowAboveButNotBeforeTheFirstCell) {
  Screen screen(40);
  put_text(screen, std::string(41, 'x'));  // one character on row 2
  screen.erase_back();
  EXPECT_EQ(2, screen.row());
  EXPECT_EQ(1, screen.column());
  screen.erase_back();  // from column 1 to the last column of row 1
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(40, screen.column());
  EXPECT_EQ(std::string(39, 'x'), row_text(screen, 1));

  Screen fresh(80);
  fresh.put('a');
  fresh.erase_back();
  fresh.erase_back();
  EXPECT_EQ(1, fresh.row());
  EXPECT_EQ(1, fresh.column());
}

TEST(Screen, EraseBackAfterAHeldScrollErasesTheLastCell) {
  Screen screen(80);
  for (int row = 1; row < 24; ++row) {
    screen.end_line();
  }
  put_text(screen, std::string(80, 'x'));
  screen.erase_back();
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(80, screen.column()) << "no scroll held any more";
  EXPECT_EQ(std::string(79, 'x'), row_text(screen, 24));
}

// Rows marked changed, as a string of 25 characters: '.' unmarked, 'c' changed, 'b' blanked.
std::string marks(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    const ScreenFrame& frame = screen.frame();
    text += ScreenFrame::marked(frame.blanked_rows, row)   ? 'b'
            : ScreenFrame::marked(frame.changed_rows, row) ? 'c'
                                                           : '.';
  }
  return text;
}

TEST(Screen, MarksTheCellsEachOperationChanged) {
  Screen screen(80);
  screen.clear();
  EXPECT_EQ(std::string(25, 'b'), marks(screen));
  screen.forget_changes();
  EXPECT_EQ(std::string(25, '.'), marks(screen));

  screen.end_line();
  screen.end_line();
  EXPECT_EQ(std::string(25, '.'), marks(screen)) << "a line end changes no cell";
  screen.write("ABC");
  screen.write(std::string(79, 'x'));  // to the end of row 3, then two cells of row 4
  EXPECT_EQ(
      ".."
      "cc" +
          std::string(21, '.'),
      marks(screen));
  EXPECT_EQ(1, screen.frame().changed_columns[2].first);
  EXPECT_EQ(80, screen.frame().changed_columns[2].last);
  EXPECT_EQ(1, screen.frame().changed_columns[3].first);
  EXPECT_EQ(2, screen.frame().changed_columns[3].last);
  screen.forget_changes();

  screen.erase_back();
  EXPECT_EQ(2, screen.frame().changed_columns[3].first);
  EXPECT_EQ(2, screen.frame().changed_columns[3].last);
  screen.forget_changes();

  for (int row = screen.row(); row <= 24; ++row) {
    screen.end_line();
  }
  EXPECT_EQ(std::string(23, 'c') + "b.", marks(screen)) << "a scroll moves every window row";
}

TEST(Screen, AScrollMovesRowsNotCells) {
  Screen screen(80);
  for (int row = 1; row <= 24; ++row) {
    screen.write("row" + std::to_string(row));
    screen.end_line();
  }
  screen.write("last");
  EXPECT_EQ("row2", row_text(screen, 1));
  EXPECT_EQ("row24", row_text(screen, 23));
  EXPECT_EQ("last", row_text(screen, 24));
  EXPECT_EQ("", row_text(screen, 25));
  EXPECT_NE(stored_in_order(), screen.frame().order);
}

}  // namespace
}  // namespace verdanix
