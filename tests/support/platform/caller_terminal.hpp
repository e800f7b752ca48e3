// The caller's terminal played by libvterm, an independent ANSI terminal: the door's
// bytes go in, and its cells, colours (as PC colours) and cursor come out. One class for
// every test that looks at what a caller sees, its settings chosen per test. Only for
// tests that link libvterm.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace hgp::testing {

// One cell as the caller sees it; colours are PC colours (see vterm_colour.hpp).
struct CallerCell {
  char32_t glyph = U' ';  // an erased cell is a blank
  int foreground = 7;     // 0 to 15, bold counting as bright
  int background = 0;     // 0 to 7
  bool blink = false;
  bool reverse = false;
  bool blank() const { return glyph == U' ' && background == 0; }
};

class CallerTerminal {
 public:
  // What a byte above 127 becomes on its way in.
  enum class HighBytes {
    kCp437,       // the glyph the PC character set draws for it
    kPrivateUse,  // the private character U+E000 + byte, read back as the byte itself
    kRaw,         // the byte itself, to libvterm's 8-bit mode (which takes 80h-9Fh as C1)
  };
  struct Options {
    int rows = 25;
    int columns = 80;
    HighBytes high_bytes = HighBytes::kCp437;
    // ESC [2J also homes the cursor, as ANSI.SYS and the BBS terminals after it do
    // (libvterm, a VT100, leaves it).
    bool clear_homes = false;
    // ESC [s and ESC [u save and restore the cursor's position only, as ANSI.SYS did
    // (libvterm 0.1.4 knows no ESC [u, and its ESC 8 brings the colours back too).
    bool save_restore_position = false;
  };

  CallerTerminal();
  explicit CallerTerminal(Options options);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // The bytes, which may stop anywhere: a sequence cut between two feeds is whole again.
  void Feed(std::string_view bytes);

  // Rows and columns count from 1, as the door counts them.
  CallerCell At(int row, int column) const;
  // The cell's colours with reverse video undone, as the caller sees them.
  CallerCell Seen(int row, int column) const;
  // ASCII text of a row's cells; anything else shows as '?'.
  std::string Text(int row, int column, int length) const;
  std::string Row(int row) const;
  std::string AllRows() const;
  std::u32string RowGlyphs(int row) const;
  std::pair<int, int> Cursor() const;
  // The pen as a PC attribute: what the next character would be drawn in.
  uint8_t PenAttribute() const;
  // Lines scrolled off the top so far.
  int scrolled_lines() const { return scrolled_lines_; }
  // What the terminal itself has sent back up the line so far: its answers to the
  // requests it was fed (a cursor position report for ESC [6n, its attributes for
  // ESC [c). A door's own screens ask for none.
  const std::string& answers() const { return answers_; }
  const Options& options() const { return options_; }

 private:
  void FeedByte(uint8_t byte);
  void Translate(uint8_t byte);
  void Flush();

  Options options_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int scrolled_lines_ = 0;
  std::string answers_;
  std::string held_;     // the start of a sequence the options act on, still open
  std::string pending_;  // bytes for libvterm, not yet written
  std::pair<int, int> saved_{1, 1};
};

}  // namespace hgp::testing
