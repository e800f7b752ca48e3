/*
 * Exercises the 25 by 80 character screen: direct writes, scrolling of an area, the text dump and
 * the change counter. Rows and columns count from 1, and a cell pairs a character with a colour
 * attribute. The scroll tests start from Numbered, whose rows can be told apart, so a cell's
 * letter shows which row it came from.
 */
#include "platform/pc/local_screen.hpp"

#include <gtest/gtest.h>

namespace hgp::platform {
namespace {

// Row 1 is all 'A' and row 25 all 'Y', so no letter repeats and a moved row is recognised by one
// cell.
LocalScreen Numbered() {
  LocalScreen screen;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      screen.Put(row, column, static_cast<uint8_t>('A' + (row - 1) % 26), 7);
    }
  }
  return screen;
}

TEST(LocalScreen, WriteAtRunsOnIntoTheNextRowAndStopsAtTheLastCell) {
  LocalScreen screen;
  screen.WriteAt("abc", 1, 79, 0x1B);
  EXPECT_EQ(screen.At(1, 79), (Cell{'a', 0x1B}));
  EXPECT_EQ(screen.At(1, 80), (Cell{'b', 0x1B}));
  EXPECT_EQ(screen.At(2, 1), (Cell{'c', 0x1B}));
  screen.WriteAt("xyz", 25, 79, 0x1B);  // "z" would fall off the screen
  EXPECT_EQ(screen.At(25, 80), (Cell{'y', 0x1B}));
  // Direct writes leave the cursor alone; it is still where a new screen puts it.
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(LocalScreen, WriteAtInterpretsNoControlBytes) {
  LocalScreen screen;
  screen.WriteAt(std::string("\r\n\x1b", 3), 3, 1, 7);
  EXPECT_EQ(screen.At(3, 1).character, '\r');
  EXPECT_EQ(screen.At(3, 2).character, '\n');
  EXPECT_EQ(screen.At(3, 3).character, 0x1b);
}

TEST(LocalScreen, ScrollUpMovesOnlyTheAreaAndBlanksTheOpenedLines) {
  LocalScreen screen = Numbered();
  // The area is top, left, bottom, right, all inclusive: rows 2 to 5, columns 10 to 20. Row 5 is
  // the line that opens, and it takes the attribute given here.
  screen.Scroll(ScrollDirection::kUp, {2, 10, 5, 20}, 1, 0x1F);
  EXPECT_EQ(screen.At(2, 10).character, 'C');  // row 3 moved up
  EXPECT_EQ(screen.At(4, 20).character, 'E');
  EXPECT_EQ(screen.At(5, 15), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen.At(2, 9).character, 'B');   // left of the area: untouched
  EXPECT_EQ(screen.At(2, 21).character, 'B');  // right of the area: untouched
  EXPECT_EQ(screen.At(6, 15).character, 'F');  // below the area: untouched
}

TEST(LocalScreen, ScrollDownMovesLinesDown) {
  LocalScreen screen = Numbered();
  // Row 1 lands on row 3 and row 21 ('U') on row 23. Rows 22 and 23 are pushed out of the area,
  // not into row 24.
  screen.Scroll(ScrollDirection::kDown, {1, 1, 23, 80}, 2, 7);
  EXPECT_EQ(screen.At(3, 1).character, 'A');
  EXPECT_EQ(screen.At(23, 1).character, 'U');
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 7}));
  EXPECT_EQ(screen.At(2, 80), (Cell{' ', 7}));
  EXPECT_EQ(screen.At(24, 1).character, 'X');
}

TEST(LocalScreen, ScrollOfZeroOrTooManyLinesBlanksTheArea) {
  // The area is four rows high, so 4 is the exact height and 5 and 100 exceed it; 0 stands for the
  // whole area.
  for (int lines : {0, 4, 5, 100}) {
    LocalScreen screen = Numbered();
    screen.Scroll(ScrollDirection::kUp, {2, 1, 5, 80}, lines, 0x30);
    for (int row = 2; row <= 5; ++row) {
      EXPECT_EQ(screen.At(row, 40), (Cell{' ', 0x30})) << "lines " << lines << " row " << row;
    }
    EXPECT_EQ(screen.At(6, 40).character, 'F') << "lines " << lines;
  }
}

TEST(LocalScreen, DumpCutsTrailingBlanks) {
  LocalScreen screen;
  screen.WriteAt("Hello", 1, 1, 7);
  screen.WriteAt("x", 2, 3, 7);
  // Blanks before the "x" stay, as they hold its column. The ten characters compared are six for
  // the first line and four for the second.
  EXPECT_EQ(screen.Dump().substr(0, 10), "Hello\n  x\n");
}

// Only growth is checked, not its size, so one write may advance the version by several.
TEST(LocalScreen, VersionMovesOnEveryChangeAndOnlyThen) {
  LocalScreen screen;
  uint64_t before = screen.version();
  screen.SetCursor(1, 1);  // no change
  EXPECT_EQ(screen.version(), before);
  screen.SetCursor(2, 1);
  EXPECT_GT(screen.version(), before);
  before = screen.version();
  screen.Put(1, 1, 'x', 7);
  EXPECT_GT(screen.version(), before);
  // The call clock rewrites the same minutes many times a second: no redraw for that.
  screen.WriteAt(" 5 min. ", 25, 72, 0x1B);
  before = screen.version();
  screen.WriteAt(" 5 min. ", 25, 72, 0x1B);
  screen.Put(1, 1, 'x', 7);
  EXPECT_EQ(screen.version(), before);
  // One differing cell, the digit, is enough to count as a change.
  screen.WriteAt(" 4 min. ", 25, 72, 0x1B);
  EXPECT_GT(screen.version(), before);
}

}  // namespace
}  // namespace hgp::platform
