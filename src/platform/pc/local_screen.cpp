/*
 * Holds the sysop's text screen as one array of cells, row after row, so a position is a single
 * offset and a move by a row is a step of 80. Scroll and Clear both leave the blanking to Blank,
 * and a change of cells or cursor moves version_ on for the renderer to notice. RowText and Dump
 * read the characters back without touching that state.
 */
#include "platform/pc/local_screen.hpp"

#include <algorithm>

namespace hgp::platform {

LocalScreen::LocalScreen() {
  cells_.fill(Cell{});
}

void LocalScreen::WriteAt(std::string_view text, int row, int column, uint8_t attribute) {
  if (row < 1 || column < 1) return;
  // Row 1, column 80 is offset 79, so the next byte lands at offset 80, which is row 2, column 1.
  size_t offset = static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1);
  bool changed = false;
  for (char byte : text) {
    if (offset >= cells_.size()) break;
    const Cell wanted{static_cast<uint8_t>(byte), attribute};
    if (cells_[offset] != wanted) {
      cells_[offset] = wanted;
      changed = true;
    }
    ++offset;
  }
  // One step for the whole text, and none when every cell already held what was written.
  if (changed) ++version_;
}

void LocalScreen::Scroll(ScrollDirection direction, Area area, int lines, uint8_t attribute) {
  area.top = std::clamp(area.top, 1, kRows);
  area.bottom = std::clamp(area.bottom, 1, kRows);
  area.left = std::clamp(area.left, 1, kColumns);
  area.right = std::clamp(area.right, 1, kColumns);
  if (area.top > area.bottom || area.left > area.right) return;
  const int height = area.bottom - area.top + 1;
  // Past this point 1 <= lines < height, so at least one row is left to move.
  if (lines <= 0 || lines >= height) {
    Blank(area, attribute);
    return;
  }
  // Rows of the area's width moved by whole rows: a window as wide as the screen is one
  // block of cells, moved in one go.
  const int width = area.right - area.left + 1;
  const bool full_width = width == kColumns;
  const int moved_rows = height - lines;
  Cell* const top = &cells_[static_cast<size_t>((area.top - 1) * kColumns + (area.left - 1))];
  // Up by 2 in rows 5 to 10: height 6, moved_rows 4, so rows 7 to 10 land on 5 to 8, and 9 and 10
  // are blanked.
  if (direction == ScrollDirection::kUp) {
    if (full_width) {
      std::copy_n(top + lines * kColumns, moved_rows * kColumns, top);
    } else {
      for (int row = 0; row < moved_rows; ++row) {
        std::copy_n(top + (row + lines) * kColumns, width, top + row * kColumns);
      }
    }
    Blank({area.bottom - lines + 1, area.left, area.bottom, area.right}, attribute);
  } else {
    if (full_width) {
      // Source and target overlap with the target further on, so the copy runs from the end; a
      // forward copy would overwrite rows not yet moved.
      std::copy_backward(top, top + moved_rows * kColumns, top + height * kColumns);
    } else {
      // Bottom row first, for the same reason.
      for (int row = moved_rows - 1; row >= 0; --row) {
        std::copy_n(top + row * kColumns, width, top + (row + lines) * kColumns);
      }
    }
    Blank({area.top, area.left, area.top + lines - 1, area.right}, attribute);
  }
  ++version_;
}

void LocalScreen::Blank(Area area, uint8_t attribute) {
  area.top = std::max(area.top, 1);
  area.left = std::max(area.left, 1);
  area.bottom = std::min(area.bottom, kRows);
  area.right = std::min(area.right, kColumns);
  const Cell blank{' ', attribute};
  const int width = area.right - area.left + 1;
  if (area.top <= area.bottom && width > 0) {
    Cell* const top = &cells_[static_cast<size_t>((area.top - 1) * kColumns + (area.left - 1))];
    const int rows = area.bottom - area.top + 1;
    if (width == kColumns) {
      std::fill_n(top, rows * kColumns, blank);
    } else {
      for (int row = 0; row < rows; ++row) std::fill_n(top + row * kColumns, width, blank);
    }
  }
  ++version_;
}

void LocalScreen::Clear(uint8_t attribute) {
  // The listener runs while the cells still hold the old picture; after Blank there would be
  // nothing left to keep.
  if (clear_listener_) clear_listener_();
  Blank({1, 1, kRows, kColumns}, attribute);
}

void LocalScreen::SetCursor(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  cursor_row_ = row;
  cursor_column_ = column;
  ++version_;
}

std::string LocalScreen::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).character));
  }
  return text;
}

std::string LocalScreen::Dump() const {
  std::string dump;
  for (int row = 1; row <= kRows; ++row) {
    std::string text = RowText(row);
    // For a row of blanks only, the search gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    dump += text;
    if (row < kRows) dump += '\n';
  }
  return dump;
}

}  // namespace hgp::platform
