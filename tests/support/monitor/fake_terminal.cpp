/*
 * Interprets a stream of bytes as a terminal does and keeps the result as a grid of cells. Write
 * sorts the bytes into plain characters, UTF-8 characters and escape sequences; a complete glyph
 * goes to Put and a complete sequence to Control. The two share the cursor and the pen, so a
 * sequence affects the glyphs written after it. Unfinished input waits in pending_, so one Write
 * may stop in the middle of a character or sequence and the next carries on. Input that is refused
 * raises a count instead of throwing, so a test has to look at faults() itself.
 */
#include "support/monitor/fake_terminal.hpp"

#include <cstdlib>

namespace hgp::testing {

namespace {

// ANSI colour number (red-green-blue) to the PC's (blue-green-red).
int PcColour(int ansi) {
  // Swaps bit 0 and bit 2: red 1 becomes 4 and yellow 3 becomes 6, while 2, 5 and 7 stay. The
  // index must be 0 to 7, which the range checks in Control see to.
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi];
}

}  // namespace

FakeTerminal::FakeTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

const TerminalCell& FakeTerminal::At(int row, int column) const {
  // Rows and columns count from 1 and the cells lie row after row: with 80 columns, row 2 column 1
  // is index 80. Nothing is checked here, so the caller must keep to the screen.
  return cells_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
}

std::string FakeTerminal::RowText(int row) const {
  std::u32string glyphs;
  for (int column = 1; column <= columns_; ++column) glyphs += At(row, column).glyph;
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is erased
  // and the text comes out empty.
  glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
  std::string text;
  for (char32_t glyph : glyphs) {
    if (glyph < 0x80) {
      text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
      // Two bytes: U+00E9 gives 0xC3 from its upper bits and 0xA9 from its lower six.
      text += static_cast<char>(0xC0 | (glyph >> 6));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (glyph >> 12));
      text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
  }
  return text;
}

void FakeTerminal::Put(char32_t glyph) {
  // Deferred wrap, as xterm: a glyph after the last column goes to the next row.
  if (column_ > columns_) {
    column_ = 1;
    ++row_;
  }
  if (row_ < 1 || row_ > rows_ || column_ < 1) {
    // The glyph is dropped and no cell changes.
    ++faults_;
    return;
  }
  TerminalCell cell = pen_;
  cell.glyph = glyph;
  cells_[static_cast<size_t>((row_ - 1) * columns_ + (column_ - 1))] = cell;
  // After the last column this leaves column_ at columns_ + 1, 81 on a screen of 80. The row
  // changes only when another glyph comes, so the bottom right cell can be filled without a fault.
  ++column_;
}

void FakeTerminal::Control(std::string_view parameters, char final) {
  std::vector<int> numbers;
  bool is_private = !parameters.empty() && parameters[0] == '?';
  if (is_private) parameters.remove_prefix(1);
  std::string number;
  // Runs one step past the end so that the last number is stored too. "1;31" gives 1 and 31, and
  // an empty text gives a single 0, so numbers is never empty and numbers[0] can be read below.
  for (size_t index = 0; index <= parameters.size(); ++index) {
    if (index == parameters.size() || parameters[index] == ';') {
      numbers.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += parameters[index];
    }
  }
  if (is_private) {
    if (numbers.size() == 1 && numbers[0] == 25 && (final == 'h' || final == 'l')) {
      cursor_visible_ = final == 'h';
    } else {
      ++faults_;
    }
    return;
  }
  switch (final) {
    case 'H':
      // A missing or zero number means 1, so a bare H goes to the top left corner.
      row_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      column_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
      if (row_ > rows_ || column_ > columns_) ++faults_;
      return;
    case 'J':
      if (numbers[0] != 2) ++faults_;
      // Erased cells get the default colours, not the pen's, and the cursor stays where it is.
      for (TerminalCell& cell : cells_) cell = TerminalCell{U' ', 7, 0, false};
      return;
    case 'm':
      // Codes take effect from left to right: in "0;31" the reset comes first and the red survives
      // it.
      for (int code : numbers) {
        if (code == 0) {
          pen_ = TerminalCell{};
        } else if (code == 39) {
          pen_.foreground = 7;
        } else if (code == 49) {
          pen_.background = 0;
        } else if (code == 5) {
          pen_.blink = true;
        } else if (code == 7) {
          // Sets black on grey outright instead of swapping the pen's colours; a colour code that
          // comes later overrides it.
          pen_.foreground = 0;
          pen_.background = 7;
        } else if (code >= 30 && code <= 37) {
          pen_.foreground = PcColour(code - 30);
        } else if (code >= 90 && code <= 97) {
          // The bright colours are the upper eight: 91 is 8 + 4, which is 12.
          pen_.foreground = 8 + PcColour(code - 90);
        } else if (code >= 40 && code <= 47) {
          pen_.background = PcColour(code - 40);
        } else {
          ++faults_;
        }
      }
      return;
    default:
      ++faults_;
  }
}

void FakeTerminal::Write(std::string_view bytes) {
  for (char raw : bytes) {
    const auto byte = static_cast<unsigned char>(raw);
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += raw;
      if (pending_.size() == 2) {
        if (raw != '[') {
          ++faults_;
          pending_.clear();
        }
      } else if (byte >= 0x40 && byte <= 0x7E) {
        // Cuts off the escape, the bracket and the final byte: the 7 bytes of ESC [1;31m leave
        // "1;31". The view points into pending_, which may therefore be cleared only after the
        // call.
        Control(std::string_view(pending_).substr(2, pending_.size() - 3), raw);
        pending_.clear();
      }
      continue;
    }
    if (!pending_.empty()) {  // inside a UTF-8 character
      pending_ += raw;
      const auto lead = static_cast<unsigned char>(pending_[0]);
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (pending_.size() < length) continue;
      // The mask keeps the lead byte's value bits, 0x0F for a length of 3. E2 94 80 starts as 2
      // and, with six bits from each following byte, becomes U+2500.
      char32_t glyph = lead & (0x7F >> length);
      for (size_t index = 1; index < length; ++index) {
        glyph = (glyph << 6) | (static_cast<unsigned char>(pending_[index]) & 0x3F);
      }
      pending_.clear();
      Put(glyph);
      continue;
    }
    if (byte == 0x1B || byte >= 0xC0) {
      pending_ += raw;
    } else if (byte == '\n') {
      // There is no scrolling: below the last row the cursor goes on down, and glyphs put there
      // are counted as faults.
      ++row_;
      column_ = 1;
    } else if (byte >= 0x20 && byte < 0x7F) {
      Put(byte);
    } else {
      ++faults_;  // the renderer sends no other control byte
    }
  }
}

}  // namespace hgp::testing
