// The sysop's local text screen: 80 by 25 cells of a character byte and an attribute
// byte, as PC video memory held them. The emulator and the status area write here; a
// renderer draws it on the sysop's terminal, and tests read it back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hgp::platform {

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// A rectangle of the screen, rows and columns counted from 1, both corners included.
struct Area {
  int top;
  int left;
  int bottom;
  int right;
};

enum class ScrollDirection { kUp, kDown };

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  LocalScreen();

  // Rows and columns count from 1; a position off the screen reads as a blank.
  Cell At(int row, int column) const {
    if (!OnScreen(row, column)) return Cell{};
    return cells_[Offset(row, column)];
  }
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    if (!OnScreen(row, column)) return;
    Cell& cell = cells_[Offset(row, column)];
    const Cell wanted{character, attribute};
    // Only a real change counts, so the console is not redrawn for the same picture.
    if (cell == wanted) return;
    cell = wanted;
    ++version_;
  }

  // For a writer of many cells at a time (the emulator's runs of text): the cells of a
  // row on the screen, column 1 first. It calls CountChange once for all it changed.
  Cell* RowCells(int row) { return &cells_[Offset(row, 1)]; }
  void CountChange() { ++version_; }

  // Writes the bytes as they are into consecutive cells from (row, column), as a write
  // to video memory would: past column 80 it goes on at the next row, and nothing is
  // written past the last cell. No control byte is interpreted; the cursor stays.
  void WriteAt(std::string_view text, int row, int column, uint8_t attribute);

  // The BIOS scroll: moves the area's lines by `lines`, blanking the lines that open
  // up in `attribute`. A count of 0 or more than the area's height blanks the area.
  void Scroll(ScrollDirection direction, Area area, int lines, uint8_t attribute);
  void Blank(Area area, uint8_t attribute);
  void Clear(uint8_t attribute = 7);
  // Called just before the whole screen is cleared, so a record of the call (a test's,
  // a bug report's) can keep what the sysop last saw.
  void SetClearListener(std::function<void()> listener) { clear_listener_ = std::move(listener); }

  // The hardware cursor, counted from 1.
  void SetCursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }

  // Grows by one at every change of a cell or of the cursor, so a renderer can tell
  // cheaply that nothing changed since it last drew.
  uint64_t version() const { return version_; }

  // The bytes of one row as they stand (80 characters, no attributes).
  std::string RowText(int row) const;
  // The character bytes of every row, trailing blanks cut, rows joined by '\n'.
  std::string Dump() const;

 private:
  static bool OnScreen(int row, int column) {
    return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
  }
  static size_t Offset(int row, int column) {
    return static_cast<size_t>((row - 1) * kColumns + (column - 1));
  }
  std::array<Cell, kRows * kColumns> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  uint64_t version_ = 0;
  std::function<void()> clear_listener_;
};

}  // namespace hgp::platform
