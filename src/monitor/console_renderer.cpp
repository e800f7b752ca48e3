/*
 * Turns the emulated PC screen into terminal output or into text dumps. ConsoleRenderer works by
 * difference: it remembers the cells, colour and cursor it last sent and emits only what has
 * changed, while Resize marks that memory as void so that the next Render repaints everything. The
 * string Render returns has to reach the terminal whole and in order, or the remembered state no
 * longer matches what is shown. The three RenderScreen functions keep no state and write out the
 * entire screen each time.
 */
#include "monitor/console_renderer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text/cp437.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::monitor {

namespace {

// Judges by the glyph, not the code, so any code the table maps to a space counts.
bool IsBlank(uint8_t character) {
  return platform::kCp437[character] == U' ';
}

void AppendNumber(std::string& out, int number) {
  out += std::to_string(number);
}

}  // namespace

// The leading 0 clears what the previous attribute set, blink above all, so each sequence stands
// alone. Bit 7 is blink, which leaves three bits for the background: 0x1E gives 0;93;44 and 0x9E
// gives 0;93;44;5.
std::string SgrForAttribute(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  AppendNumber(sgr, (foreground >= 8 ? 90 : 30) + platform::AnsiColourOfPc(foreground));
  sgr += ';';
  AppendNumber(sgr, 40 + platform::AnsiColourOfPc(background));
  if (attribute & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void ConsoleRenderer::Resize(int rows, int columns) {
  if (rows <= 0 || columns <= 0) {
    rows = platform::LocalScreen::kRows;
    columns = platform::LocalScreen::kColumns;
  }
  // An unchanged size keeps the shadow, sparing a full repaint.
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  drawn_ = false;
}

// Positions count from 1, so setting at_row_ and at_column_ to 0 matches no target and forces the
// next move to be sent.
void ConsoleRenderer::MoveTo(std::string& out, int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  at_row_ = row;
  at_column_ = column;
}

std::string ConsoleRenderer::Render(const platform::LocalScreen& screen) {
  std::string out;
  const bool full = !drawn_;
  // A notice takes the last row of a terminal that is too small.
  const int visible_rows = std::min(platform::LocalScreen::kRows, TooSmall() ? rows_ - 1 : rows_);
  const int visible_columns = std::min(platform::LocalScreen::kColumns, columns_);
  at_row_ = at_column_ = 0;
  if (full) {
    // No attribute equals -1, so the first cell drawn sends its colours.
    attribute_ = -1;
    out += "\x1b[0m\x1b[2J";
  }
  for (int row = 1; row <= visible_rows; ++row) {
    for (int column = 1; column <= visible_columns; ++column) {
      const platform::Cell cell = screen.At(row, column);
      // The stride is the emulated screen's width even on a narrower terminal, so a cell's slot
      // does not depend on the terminal's size.
      platform::Cell& shadow = shadow_[(row - 1) * platform::LocalScreen::kColumns + (column - 1)];
      if (!full && cell == shadow) continue;
      shadow = cell;
      if (out.empty()) out += "\x1b[?25l";  // no cursor flying about while the frame draws
      MoveTo(out, row, column);
      if (cell.attribute != attribute_) {
        out += SgrForAttribute(cell.attribute);
        attribute_ = cell.attribute;
      }
      platform::AppendUtf8(platform::kCp437[cell.character], out);
      ++at_column_;
      // After a character in the last column, terminals differ on where the cursor stands, so the
      // position is forgotten and the next cell is addressed outright.
      if (at_column_ > columns_) at_row_ = at_column_ = 0;
    }
  }
  // Drawn on full frames only; later frames stop a row short and leave it standing.
  if (full && TooSmall()) {
    MoveTo(out, rows_, 1);
    out += "\x1b[0;7m";
    // One column stays free so that the notice cannot wrap or scroll the terminal.
    out.append(kTooSmallNotice, std::min<size_t>(std::strlen(kTooSmallNotice), columns_ - 1));
    // The notice's reverse video is no PC attribute, so the next cell has to send its colours
    // again.
    attribute_ = -1;
  }
  drawn_ = true;
  // With one row, given over to the notice, visible_rows is 0; the upper bound is raised to 1
  // because std::clamp needs bounds in order.
  const int cursor_row = std::clamp(screen.cursor_row(), 1, std::max(visible_rows, 1));
  const int cursor_column = std::clamp(screen.cursor_column(), 1, visible_columns);
  // An empty result means the terminal already shows this screen, cursor included.
  if (out.empty() && cursor_row == shadow_cursor_row_ && cursor_column == shadow_cursor_column_) {
    return out;
  }
  if (out.empty()) out += "\x1b[?25l";
  at_row_ = at_column_ = 0;  // always place the cursor outright
  MoveTo(out, cursor_row, cursor_column);
  out += "\x1b[?25h";
  shadow_cursor_row_ = cursor_row;
  shadow_cursor_column_ = cursor_column;
  return out;
}

std::string RenderScreenAnsi(const platform::LocalScreen& screen) {
  std::string out;
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    // Starts afresh on each row because the reset that ends a row drops the colours.
    int attribute = -1;
    for (int column = 1; column <= platform::LocalScreen::kColumns; ++column) {
      const platform::Cell cell = screen.At(row, column);
      if (cell.attribute != attribute) {
        out += SgrForAttribute(cell.attribute);
        attribute = cell.attribute;
      }
      platform::AppendUtf8(platform::kCp437[cell.character], out);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

std::string RenderScreenText(const platform::LocalScreen& screen) {
  std::string out;
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    // Only characters count here, so trailing spaces on a coloured background are cut too, and a
    // blank row becomes a bare newline.
    int last = platform::LocalScreen::kColumns;
    while (last >= 1 && IsBlank(screen.At(row, last).character)) --last;
    for (int column = 1; column <= last; ++column) {
      platform::AppendUtf8(platform::kCp437[screen.At(row, column).character], out);
    }
    out += '\n';
  }
  return out;
}

// Gives four hex digits a cell, character then attribute: an A in light grey on black is 4107. The
// closing line holds the cursor and the attribute passed in, which need not be that of the cell
// under the cursor.
std::string RenderScreenCells(const platform::LocalScreen& screen, uint8_t attribute) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(platform::LocalScreen::kRows * (platform::LocalScreen::kColumns * 4 + 1) + 32);
  auto hex_byte = [&](uint8_t byte) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  };
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    for (int column = 1; column <= platform::LocalScreen::kColumns; ++column) {
      const platform::Cell cell = screen.At(row, column);
      hex_byte(cell.character);
      hex_byte(cell.attribute);
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.cursor_row()) + ' ' +
         std::to_string(screen.cursor_column()) + " attribute ";
  hex_byte(attribute);
  out += '\n';
  return out;
}

}  // namespace hgp::monitor
