#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

namespace verdanix {
namespace {

constexpr TerminalSize k80x24{24, 80};

ScreenFrame frame_with(int row, int column, std::string_view text, int width = kMaxColumns) {
  ScreenFrame frame;
  frame.width = width;
  for (char byte : text) {
    frame.row(row).bytes[column++ - 1] = static_cast<std::uint8_t>(byte);
  }
  return frame;
}

void put(ScreenFrame& frame, int row, int column, std::string_view text) {
  for (char byte : text) {
    frame.row(row).bytes[column++ - 1] = static_cast<std::uint8_t>(byte);
  }
}

ScreenFrame at_cursor(ScreenFrame frame, int row, int column, bool visible = false) {
  frame.cursor_row = row;
  frame.cursor_column = column;
  frame.cursor_visible = visible;
  return frame;
}

// A renderer that has already drawn a blank screen with the cursor at row 1, column 1.
TerminalRenderer started(TerminalSize size = k80x24, GlyphSet glyphs = GlyphSet::cp437) {
  TerminalRenderer renderer(glyphs, size);
  renderer.render(ScreenFrame{});
  return renderer;
}

// The output with the renderer's own sequences removed; any other ESC stays in.
std::string without_own_sequences(const std::string& out) {
  static const std::regex kOwn("\x1b\\[(\\?25[lh]|0m|H|2J|[0-9]+;[0-9]+H)");
  return std::regex_replace(out, kOwn, "");
}

TEST(TerminalRenderer, FirstFrameErasesTheScreenThenDraws) {
  TerminalRenderer renderer(GlyphSet::cp437, k80x24);
  EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2JHI",
            renderer.render(at_cursor(frame_with(1, 1, "HI"), 1, 3)));
  EXPECT_EQ("", renderer.render(at_cursor(frame_with(1, 1, "HI"), 1, 3)));
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
  const struct {
    const char* name;
    ScreenFrame frame;
    std::string expected;
  } cases[] = {
      {"one cell: a move and the glyph", frame_with(5, 10, "X"), "\x1b[5;10HX\x1b[1;1H"},
      {"a row goes on without moves", at_cursor(frame_with(3, 1, "ABC"), 3, 4), "\x1b[3;1HABC"},
      {"a short gap is sent again", at_cursor(frame_with(3, 1, "A  B"), 3, 5), "\x1b[3;1HA  B"},
      {"a long gap is jumped", at_cursor(frame_with(3, 1, "A       B"), 3, 10),
       "\x1b[3;1HA\x1b[3;9HB"},
      {"a listing line at the cursor", at_cursor(frame_with(1, 1, " 10  GOTO 10"), 1, 13),
       " 10  GOTO 10"},
      {"after a wide glyph the cursor is placed again",
       at_cursor(frame_with(2, 1,
                            "\x01"
                            "A"),
                 2, 3),
       "\x1b[2;1H\u263A\x1b[2;2HA"},
      {"a cursor move alone", at_cursor(ScreenFrame{}, 7, 9), "\x1b[7;9H"},
      {"an item's trailing blanks are sent rather than a move",
       at_cursor(frame_with(1, 1, "HI  "), 1, 5), "HI  "},
      {"a long way on is still a move", at_cursor(frame_with(1, 1, "HI"), 1, 20), "HI\x1b[1;20H"},
  };
  for (const auto& c : cases) {
    TerminalRenderer renderer = started();
    EXPECT_EQ(c.expected, renderer.render(c.frame)) << c.name;
  }
}

TEST(TerminalRenderer, AsciiGlyphsNeedNoExtraMoves) {
  TerminalRenderer renderer = started(k80x24, GlyphSet::ascii);
  EXPECT_EQ("\x1b[2;1H?A?", renderer.render(at_cursor(frame_with(2, 1,
                                                                 "\x01"
                                                                 "A\x80"),
                                                      2, 4)));
}

TEST(TerminalRenderer, ANewPageErasesInsteadOfBlankingEveryCell) {
  TerminalRenderer renderer = started();
  ScreenFrame full;
  for (int row = 1; row <= 24; ++row) {
    put(full, row, 1, std::string(80, 'x'));
  }
  renderer.render(full);
  EXPECT_EQ("\x1b[H\x1b[2J", renderer.render(ScreenFrame{}));
  EXPECT_EQ("Page", renderer.render(at_cursor(frame_with(1, 1, "Page"), 1, 5)));
}

TEST(TerminalRenderer, LooksOnlyAtTheCellsTheFrameMarksChanged) {
  TerminalRenderer renderer = started();
  ScreenFrame frame = frame_with(3, 10, "seen");
  EXPECT_EQ("\x1b[3;10Hseen\x1b[1;1H", renderer.render(frame));
  frame.changed_rows = 0;
  put(frame, 3, 10, "SEEN");
  EXPECT_EQ("", renderer.render(frame)) << "nothing marked, nothing compared";
  frame.changed_rows = 1U << 2;
  frame.changed_columns[2] = ColumnSpan{11, 12};
  EXPECT_EQ("\x1b[3;11HEE\x1b[1;1H", renderer.render(frame));
}

TEST(TerminalRenderer, AfterInvalidateDrawsTheWholeFrameAgain) {
  TerminalRenderer renderer = started();
  ScreenFrame frame = at_cursor(frame_with(2, 1, "AB"), 2, 3);
  EXPECT_EQ("\x1b[2;1HAB", renderer.render(frame));
  frame.changed_rows = 0;
  renderer.invalidate();
  EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[2;1HAB", renderer.render(frame));
  renderer.resize(TerminalSize{25, 40});
  put(frame, 2, 41, "hidden");
  EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[2;1HAB", renderer.render(frame));
}

TEST(TerminalRenderer, CursorHiddenWhileDrawingAndShownOnlyWhenAsked) {
  TerminalRenderer renderer = started();
  EXPECT_EQ("\x1b[?25h", renderer.render(at_cursor(ScreenFrame{}, 1, 1, true)));
  EXPECT_TRUE(renderer.cursor_shown());
  EXPECT_EQ("\x1b[?25lA\x1b[?25h", renderer.render(at_cursor(frame_with(1, 1, "A"), 1, 2, true)));
  EXPECT_EQ("\x1b[?25l\x1b[4;1H\x1b[?25h",
            renderer.render(at_cursor(frame_with(1, 1, "A"), 4, 1, true)));
  EXPECT_EQ("\x1b[?25l", renderer.render(at_cursor(frame_with(1, 1, "A"), 4, 1)));
  EXPECT_FALSE(renderer.cursor_shown());
}

TEST(TerminalRenderer, GiveBackShowsTheCursorAtTheFrameCursor) {
  TerminalRenderer renderer = started();
  const ScreenFrame done = at_cursor(frame_with(2, 1, "DONE"), 3, 1);
  renderer.render(done);
  EXPECT_EQ("\x1b[?25h\x1b[0m", renderer.give_back(done));
  EXPECT_TRUE(renderer.cursor_shown());
}

TEST(TerminalRenderer, DrawsOnlyTheCellsTheTerminalHas) {
  const struct {
    const char* name;
    TerminalSize size;
    ScreenFrame frame;
    std::string expected;
  } cases[] = {
      {"row 25 of a 24-row terminal", k80x24, at_cursor(frame_with(25, 1, "Z"), 24, 1),
       "\x1b[24;1H"},
      {"cursor on row 25 stays on the last row",
       {20, 80},
       at_cursor(frame_with(21, 1, "Z"), 25, 3),
       "\x1b[20;3H"},
      {"columns beyond a 30-column terminal",
       {25, 30},
       at_cursor(frame_with(1, 29, "abcd", 40), 1, 40),
       "\x1b[1;29Hab\x1b[1;30H"},
      {"columns beyond the screen width",
       {25, 100},
       at_cursor(frame_with(1, 40, "ab", 40), 1, 1),
       "\x1b[1;40Ha\x1b[1;1H"},
  };
  for (const auto& c : cases) {
    TerminalRenderer renderer = started(c.size);
    EXPECT_EQ(c.expected, renderer.render(c.frame)) << c.name;
  }
}

TEST(TerminalRenderer, ScreenWidthForTerminalWidth) {
  const struct {
    int columns;
    int width;
  } cases[] = {{80, 80}, {200, 80}, {79, 40}, {60, 40}, {20, 40}, {0, 80}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.width, screen_width_for(c.columns)) << c.columns << " columns";
  }
}

// Cells holding ESC, CSI, BEL, CR, the C1 bytes and every other byte never reach the
// terminal as control characters: only the renderer's own sequences and glyphs go out.
TEST(TerminalRenderer, NoCellByteBecomesAControlCharacter) {
  for (GlyphSet glyphs : {GlyphSet::cp437, GlyphSet::ascii}) {
    TerminalRenderer renderer(glyphs, k80x24);
    ScreenFrame every_byte;
    ScreenFrame shifted;
    for (int byte = 0; byte < 256; ++byte) {
      every_byte.row(1 + byte / 80).bytes[byte % 80] = static_cast<std::uint8_t>(byte);
      shifted.row(1 + byte / 60).bytes[byte % 60] = static_cast<std::uint8_t>(255 - byte);
    }
    for (const ScreenFrame& frame : {every_byte, shifted}) {
      const std::string rest = without_own_sequences(renderer.render(frame));
      for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int{byte};
        EXPECT_TRUE(glyphs == GlyphSet::cp437 || byte < 0x80) << "8-bit byte " << int{byte};
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 =
            byte == 0xC2 && i + 1 < rest.size() && static_cast<unsigned char>(rest[i + 1]) <= 0x9F;
        EXPECT_FALSE(c1) << "C1 control at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace verdanix
