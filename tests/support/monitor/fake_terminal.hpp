// A small model of the sysop's terminal for the console renderer's tests: it takes the
// few codes the renderer sends (cursor position, SGR colours, erase display, cursor
// shown or hidden, newline) and UTF-8 glyphs, and keeps what each cell shows. Anything
// else, and any glyph written past the edge, is counted as a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hgp::testing {

struct TerminalCell {
  char32_t glyph = U' ';
  int foreground = 7;  // PC colour numbers, 0 to 15
  int background = 0;  // 0 to 7
  bool blink = false;
  bool operator==(const TerminalCell&) const = default;
};

class FakeTerminal {
 public:
  FakeTerminal(int rows, int columns);

  void Write(std::string_view bytes);

  const TerminalCell& At(int row, int column) const;
  // The glyphs of one row as UTF-8, trailing blanks cut.
  std::string RowText(int row) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Codes it did not understand and glyphs that fell off the screen.
  int faults() const { return faults_; }

 private:
  void Put(char32_t glyph);
  void Control(std::string_view parameters, char final);

  int rows_;
  int columns_;
  std::vector<TerminalCell> cells_;
  TerminalCell pen_;
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = true;
  int faults_ = 0;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace hgp::testing
