// Turns the local screen's cells into the bytes that draw them on the sysop's terminal
// (UTF-8 glyphs, SGR colours, cursor moves), and into the fixed text forms that
// previews, bug reports and tests read. Pure: it never touches a descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/local_screen.hpp"

namespace hgp::monitor {

// The SGR sequence that sets a PC attribute from scratch: reset, foreground (bright
// colours as 90-97, so no terminal swaps them for a bold font), background 40-47, and
// 5 for blink (the top bit).
std::string SgrForAttribute(uint8_t attribute);

// Draws a LocalScreen on a terminal, redrawing only the cells that changed since the
// last frame it produced.
class ConsoleRenderer {
 public:
  // The notice a terminal smaller than the screen gets on its last row.
  static constexpr const char* kTooSmallNotice = "Terminal too small: the local screen needs 80x25";

  // The terminal's size; a change (or 0 for unknown, taken as 80 by 25) redraws all.
  void Resize(int rows, int columns);
  // The next frame draws every cell, as after the terminal was cleared.
  void Invalidate() { drawn_ = false; }
  // Whether the next frame clears the terminal and draws every cell.
  bool WholeScreenDue() const { return !drawn_; }

  // The bytes that bring the terminal from the last frame to `screen`, the hardware
  // cursor last; empty when nothing changed since.
  std::string Render(const platform::LocalScreen& screen);

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  bool TooSmall() const {
    return rows_ < platform::LocalScreen::kRows || columns_ < platform::LocalScreen::kColumns;
  }
  void MoveTo(std::string& out, int row, int column);

  std::array<platform::Cell, platform::LocalScreen::kRows * platform::LocalScreen::kColumns>
      shadow_{};
  bool drawn_ = false;
  int shadow_cursor_row_ = 0;
  int shadow_cursor_column_ = 0;
  int rows_ = platform::LocalScreen::kRows;
  int columns_ = platform::LocalScreen::kColumns;
  // Where the terminal's cursor stands while a frame is written; 0 when unknown (after
  // a write into the last column, where terminals differ).
  int at_row_ = 0;
  int at_column_ = 0;
  int attribute_ = -1;  // the attribute last set on the terminal, -1 unknown
};

// The whole screen in colour, row after row, for a terminal's scrolling output: 25
// lines of 80 glyphs, each line ending in an SGR reset and '\n'.
std::string RenderScreenAnsi(const platform::LocalScreen& screen);
// The whole screen as 25 lines of UTF-8 glyphs, each ended by '\n'. Trailing blanks
// (bytes 0, 32 and 255, whatever their colour) are cut, so the text compares cleanly.
std::string RenderScreenText(const platform::LocalScreen& screen);
// The whole screen as 25 lines of 80 cells, each four uppercase hex digits (character
// byte, then attribute byte), then "cursor ROW COLUMN attribute HH" with the given
// attribute (the emulator's current colour, which the cells cannot tell).
std::string RenderScreenCells(const platform::LocalScreen& screen, uint8_t attribute);

}  // namespace hgp::monitor
