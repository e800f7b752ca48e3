/*
 * These tests check how a screen of character and attribute cells becomes terminal output, either
 * as frames from ConsoleRenderer or as one-off ANSI, text and hex dumps. Frame tests change a
 * LocalScreen, render it, feed the bytes to a FakeTerminal and compare the two cell by cell. The
 * renderer remembers what it last sent, so each later Render gives only the difference, and its
 * output must reach the same terminal in order. Where exact escape strings are expected, an
 * earlier Render has set that memory first.
 */
#include "monitor/console_renderer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/text/cp437.hpp"
#include "support/monitor/fake_terminal.hpp"

namespace hgp::monitor {
namespace {

using testing::FakeTerminal;

// Every visible cell of the terminal shows the screen's glyph in its colours.
void ExpectShows(const FakeTerminal& terminal, const platform::LocalScreen& screen, int rows,
                 int columns) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const platform::Cell cell = screen.At(row, column);
      const testing::TerminalCell& shown = terminal.At(row, column);
      // A failed ASSERT in a void helper leaves only the helper, so the calling test goes on to
      // its next statement.
      ASSERT_EQ(shown.glyph, platform::kCp437[cell.character]) << row << "," << column;
      ASSERT_EQ(shown.foreground, cell.attribute & 0x0F) << row << "," << column;
      // The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
      // blink in bit 7. So 0x8C is foreground 12 on background 0, blinking.
      ASSERT_EQ(shown.background, (cell.attribute >> 4) & 7) << row << "," << column;
      ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << row << "," << column;
    }
  }
}

TEST(ConsoleRenderer, SgrForEachColour) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  };
  // PC attributes and SGR number the colours differently: blue is 1 here but 34 there, red 4 but
  // 31. Foregrounds from 8 up use the 90 range, so 0x1E gives 93 on 44. The leading 0 resets the
  // earlier attributes, which is what ends a blink.
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x00, "\x1b[0;30;40m"},   {0x01, "\x1b[0;34;40m"},
      {0x02, "\x1b[0;32;40m"}, {0x03, "\x1b[0;36;40m"},   {0x04, "\x1b[0;31;40m"},
      {0x05, "\x1b[0;35;40m"}, {0x06, "\x1b[0;33;40m"},   {0x08, "\x1b[0;90;40m"},
      {0x09, "\x1b[0;94;40m"}, {0x0C, "\x1b[0;91;40m"},   {0x0E, "\x1b[0;93;40m"},
      {0x0F, "\x1b[0;97;40m"}, {0x1E, "\x1b[0;93;44m"},   {0x21, "\x1b[0;34;42m"},
      {0x4F, "\x1b[0;97;41m"}, {0x53, "\x1b[0;36;45m"},   {0x66, "\x1b[0;33;43m"},
      {0x70, "\x1b[0;30;47m"}, {0x8C, "\x1b[0;91;40;5m"}, {0xFF, "\x1b[0;97;47;5m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SgrForAttribute(c.attribute), c.sgr) << std::hex << int(c.attribute);
  }
}

TEST(ConsoleRenderer, FirstFrameDrawsEveryCellThenNothingUntilAChange) {
  platform::LocalScreen screen;
  screen.WriteAt("Hello \x01\xB0\xDB", 1, 1, 0x1E);
  // The last cell of the last row is filled on purpose, as writing there can make a terminal wrap
  // or scroll.
  screen.Put(25, 80, 'Z', 0x4F);
  screen.SetCursor(12, 40);
  ConsoleRenderer renderer;
  FakeTerminal terminal(25, 80);
  terminal.Write(renderer.Render(screen));
  EXPECT_EQ(terminal.faults(), 0);
  ExpectShows(terminal, screen, 25, 80);
  EXPECT_EQ(terminal.RowText(1), "Hello ☺░█");
  EXPECT_EQ(terminal.cursor_row(), 12);
  EXPECT_EQ(terminal.cursor_column(), 40);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(renderer.Render(screen), "");
}

TEST(ConsoleRenderer, OneChangedCellCostsOnlyThatCell) {
  platform::LocalScreen screen;
  ConsoleRenderer renderer;
  // This output is dropped: the call only gives the renderer a first frame, so the strings below
  // hold differences alone.
  renderer.Render(screen);
  screen.Put(5, 10, 0x01, 0x1E);
  // The order is hide the cursor, move, set the colour, write the glyph, put the cursor back at
  // the screen's own position and show it again.
  EXPECT_EQ(renderer.Render(screen), "\x1b[?25l\x1b[5;10H\x1b[0;93;44m☺\x1b[1;1H\x1b[?25h");
  // Neighbours in one colour: one move, one SGR.
  screen.Put(7, 3, 'a', 0x07);
  screen.Put(7, 4, 'b', 0x07);
  EXPECT_EQ(renderer.Render(screen), "\x1b[?25l\x1b[7;3H\x1b[0;37;40mab\x1b[1;1H\x1b[?25h");
  // Only the cursor moved.
  screen.SetCursor(3, 4);
  EXPECT_EQ(renderer.Render(screen), "\x1b[?25l\x1b[3;4H\x1b[?25h");
}

TEST(ConsoleRenderer, RandomChangesKeepTheTerminalEqualToTheScreen) {
  // The fixed seed repeats the same number sequence on each run, so a failing frame can be
  // reproduced.
  std::mt19937 random(1234);
  platform::LocalScreen screen;
  ConsoleRenderer renderer;
  FakeTerminal terminal(25, 80);
  for (int frame = 0; frame < 200; ++frame) {
    const int changes = static_cast<int>(random() % 40);
    for (int change = 0; change < changes; ++change) {
      const int row = 1 + static_cast<int>(random() % 25);
      const int column = 1 + static_cast<int>(random() % 80);
      // About one change in eight scrolls rows 1 to 23 by a line, which alters many cells at once
      // while rows 24 and 25 stay put.
      if (random() % 8 == 0) {
        screen.Scroll(platform::ScrollDirection::kUp, {1, 1, 23, 80}, 1,
                      static_cast<uint8_t>(random()));
      } else {
        screen.Put(row, column, static_cast<uint8_t>(random()), static_cast<uint8_t>(random()));
      }
    }
    screen.SetCursor(1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80));
    // One terminal receives all 200 frames, so a cell the renderer wrongly took as unchanged would
    // show up as stale.
    terminal.Write(renderer.Render(screen));
    ASSERT_EQ(terminal.faults(), 0) << "frame " << frame;
    ExpectShows(terminal, screen, 25, 80);
    ASSERT_EQ(terminal.cursor_row(), screen.cursor_row());
    ASSERT_EQ(terminal.cursor_column(), screen.cursor_column());
  }
}

TEST(ConsoleRenderer, ResizeRedrawsEverything) {
  platform::LocalScreen screen;
  screen.Clear(0x1E);
  screen.WriteAt("kept", 2, 1, 0x1E);
  ConsoleRenderer renderer;
  renderer.Render(screen);
  screen.Put(2, 5, '!', 0x1E);  // the colour the terminal last had set
  renderer.Render(screen);
  renderer.Resize(25, 80);  // no change of size
  EXPECT_EQ(renderer.Render(screen), "");
  renderer.Resize(30, 100);
  // This terminal is new and has seen none of the earlier frames. It can match only if the redraw
  // sends every cell and sets the colour again, even though 0x1E was the last one sent.
  FakeTerminal terminal(30, 100);
  terminal.Write(renderer.Render(screen));
  EXPECT_EQ(terminal.RowText(2), "kept!");
  EXPECT_EQ(terminal.faults(), 0);
  ExpectShows(terminal, screen, 25, 80);
}

TEST(ConsoleRenderer, SmallTerminalGetsANoticeAndWhatFits) {
  struct Case {
    int rows;
    int columns;
  };
  // The sizes are short both ways, short by one column, short by one row, and tiny.
  for (const Case& c : {Case{20, 60}, Case{25, 79}, Case{24, 80}, Case{2, 10}}) {
    platform::LocalScreen screen;
    for (int row = 1; row <= 25; ++row)
      screen.WriteAt(std::string(80, static_cast<char>('a' + (row - 1) % 26)), row, 1, 0x17);
    screen.SetCursor(25, 80);
    ConsoleRenderer renderer;
    renderer.Resize(c.rows, c.columns);
    FakeTerminal terminal(c.rows, c.columns);
    terminal.Write(renderer.Render(screen));
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    EXPECT_EQ(terminal.faults(), 0);  // nothing written off the terminal
    // The bottom row belongs to the notice, so a 24 by 80 terminal shows screen rows 1 to 23.
    ExpectShows(terminal, screen, c.rows - 1, c.columns);
    const std::string notice = ConsoleRenderer::kTooSmallNotice;
    // The notice stops one column before the edge: 10 columns leave 9 characters. Blanks at the
    // end of the cut are dropped to match RowText.
    std::string shown = notice.substr(0, c.columns - 1);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(terminal.RowText(c.rows), shown);
    EXPECT_LE(terminal.cursor_row(), c.rows - 1);
    // A changed cell that does not fit is not drawn either.
    screen.Put(25, 80, 'X', 7);
    terminal.Write(renderer.Render(screen));
    EXPECT_EQ(terminal.faults(), 0);
  }
}

TEST(ConsoleRenderer, AnsiFormShowsTheWholeScreenInColour) {
  platform::LocalScreen screen;
  screen.WriteAt("\xC9\xCD\xBB", 1, 1, 0x1F);
  screen.WriteAt("blink", 10, 76, 0x8E);  // runs on into row 11
  const std::string ansi = RenderScreenAnsi(screen);
  // The 26th row leaves room for a line end after the screen's last row, which would otherwise
  // scroll the first row away.
  FakeTerminal terminal(26, 80);
  terminal.Write(ansi);
  EXPECT_EQ(terminal.faults(), 0);
  ExpectShows(terminal, screen, 25, 80);
  EXPECT_EQ(terminal.RowText(1), "╔═╗");
}

TEST(ConsoleRenderer, TextFormCutsTrailingBlanksOfAnyKind) {
  platform::LocalScreen screen;
  // The length is passed because the text contains a zero byte, and the literal is split so that
  // the c is not read as another hex digit of \xFF.
  screen.WriteAt(std::string("a\0b\xFF"
                             "c",
                             5),
                 1, 1, 7);
  screen.WriteAt(std::string("x\0 \xFF", 4), 3, 1, 0x70);
  screen.Put(25, 80, 0x03, 7);
  const std::string text = RenderScreenText(screen);
  // Zero and 0xFF become spaces inside a line and vanish at its end. Row 2 is empty, row 3 keeps
  // only its x, rows 4 to 24 give 21 bare newlines, and row 25 keeps its 79 leading blanks because
  // a glyph follows them.
  std::string expected = "a b c\n\nx\n" + std::string(21, '\n') + std::string(79, ' ') + "♥\n";
  EXPECT_EQ(text, expected);
}

TEST(ConsoleRenderer, CellsFormGivesEveryCellAndTheCursor) {
  platform::LocalScreen screen;
  screen.Put(1, 1, 'A', 0x07);
  screen.Put(1, 2, 0xDB, 0x8C);
  screen.Put(25, 80, 0x00, 0xF0);
  screen.SetCursor(3, 17);
  const std::string cells = RenderScreenCells(screen, 0x1E);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = cells.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(cells.substr(start, end - start));
  }
  EXPECT_EQ(start, cells.size());  // ends with a newline
  ASSERT_EQ(lines.size(), 26u);
  // Each cell takes four hex digits, character then attribute, so 80 cells make 320. The 26th line
  // is the cursor's.
  for (int row = 0; row < 25; ++row) EXPECT_EQ(lines[row].size(), 320u) << row;
  EXPECT_EQ(lines[0].substr(0, 12), "4107DB8C2007");
  // Offset 316 is 79 times 4, the last cell. Its zero character stays 00 here, not a blank as in
  // the text form.
  EXPECT_EQ(lines[24].substr(316), "00F0");
  EXPECT_EQ(lines[25], "cursor 3 17 attribute 1E");
}

}  // namespace
}  // namespace hgp::monitor
