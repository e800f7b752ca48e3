// The caller's terminal for tests that run whole calls: libvterm, an independent ANSI
// terminal, fed the bytes the door sends the caller. Only include where the test links
// libvterm.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "support/vterm_colour.hpp"

namespace hgp::testing {

// The caller's terminal: 80 by 25, eight-bit bytes, as an ANSI-BBS terminal would be;
// with kCp437 it shows bytes of 0x80 and above as the PC's glyphs, as SyncTERM does.
class CallerTerminal {
 public:
  enum class Charset { kEightBit, kCp437 };
  explicit CallerTerminal(Charset charset = Charset::kEightBit)
      : vt_(vterm_new(25, 80)), charset_(charset) {
    vterm_set_utf8(vt_, charset == Charset::kCp437 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerTerminal() { vterm_free(vt_); }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // An ANSI-BBS terminal (ANSI.SYS and its heirs) homes the cursor when it clears the
  // screen with ESC [2J; libvterm, being a VT100, does not, so the home is added here.
  void Feed(std::string_view bytes) {
    std::string ansi_bbs;
    for (size_t start = 0;;) {
      const size_t clear = bytes.find("\x1b[2J", start);
      if (clear == std::string_view::npos) {
        ansi_bbs += bytes.substr(start);
        break;
      }
      ansi_bbs += bytes.substr(start, clear + 4 - start);
      ansi_bbs += "\x1b[H";
      start = clear + 4;
    }
    if (charset_ == Charset::kCp437) {
      std::string glyphs;
      for (const char byte : ansi_bbs) {
        const auto code = static_cast<uint8_t>(byte);
        glyphs += code < 0x80 ? std::string(1, byte) : platform::Cp437ToUtf8(code);
      }
      ansi_bbs = std::move(glyphs);
    }
    vterm_input_write(vt_, ansi_bbs.data(), ansi_bbs.size());
  }

  // Rows and columns from 1, as the door counts them; anything but ASCII shows as '?'.
  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length; ++c) {
      const uint32_t glyph = CellAt(row, c).chars[0];
      text += glyph == 0 ? ' ' : glyph < 0x80 ? static_cast<char>(glyph) : '?';
    }
    return text;
  }
  std::string Row(int row) const { return Text(row, 1, 80); }
  // The code point a cell shows; 0 for a cell nothing was written to.
  uint32_t Glyph(int row, int column) const { return CellAt(row, column).chars[0]; }
  std::string AllRows() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += Row(row) + "\n";
    return all;
  }
  // PC colours (0 to 7) of a cell's background and foreground (0 to 15).
  int Background(int row, int column) const { return PcColourOf(CellAt(row, column).bg, false); }
  int Foreground(int row, int column) const {
    const VTermScreenCell cell = CellAt(row, column);
    return PcColourOf(cell.fg, true) | (cell.attrs.bold ? 8 : 0);
  }

 private:
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }

  VTerm* vt_;
  Charset charset_;
  VTermScreen* screen_;
};

}  // namespace hgp::testing
