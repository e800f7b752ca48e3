/*
 * Shows what a caller's terminal would make of the door's bytes, with libvterm as the emulator.
 * Feed sends each byte through FeedByte, which picks out the sequences the options handle, and
 * Translate, which encodes high bytes as the options ask; Flush then hands the result to vterm.
 * Two buffers lie on that path: held_ for a sequence that is not yet complete and pending_ for
 * bytes ready to go, and the order of the stream depends on emptying them in turn. The reading
 * methods ask vterm directly and count rows and columns from 1, where vterm counts from 0.
 */
#include "support/platform/caller_terminal.hpp"

#include <array>

#include "platform/text/cp437.hpp"
#include "support/platform/vterm_colour.hpp"

namespace hgp::testing {

namespace {

// Start of a range of private use characters that carries byte values through the emulator
// unchanged: 0xB0 goes in as U+E0B0, and At turns it back into 0xB0.
constexpr char32_t kPrivateBytes = 0xE000;

// What a CP437 byte from 128 to 255 looks like on the caller's screen. Written out
// here, not taken from the door's own table, so that tests comparing the door's mirror
// with this terminal would catch a fault in that table.
constexpr std::array<char32_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr std::string_view kSavePosition = "\x1b[s";
constexpr std::string_view kRestorePosition = "\x1b[u";
constexpr std::string_view kClear = "\x1b[2J";

}  // namespace

CallerTerminal::CallerTerminal() : CallerTerminal(Options{}) {}

CallerTerminal::CallerTerminal(Options options)
    : options_(options), vt_(vterm_new(options.rows, options.columns)) {
  // Only raw bytes go in without UTF-8 decoding; in the other modes Translate writes high bytes as
  // UTF-8, which vterm must then decode.
  vterm_set_utf8(vt_, options_.high_bytes == HighBytes::kRaw ? 0 : 1);
  screen_ = vterm_obtain_screen(vt_);
  // vterm calls this for a line pushed off the top. A lambda without captures can serve as a C
  // callback, so the object comes in through `user`; its address must stay the same as long as
  // vterm lives.
  callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
    ++static_cast<CallerTerminal*>(user)->scrolled_lines_;
    return 1;
  };
  // vterm keeps the pointer to the callbacks and does not copy them, which is why they are a
  // member and not a local variable.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Collects what the terminal itself sends back, such as the reply to a cursor position query.
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t length, void* user) {
        static_cast<CallerTerminal*>(user)->answers_.append(bytes, length);
      },
      this);
  // libvterm wants the screen reset before its first use; the 1 asks for a hard reset.
  vterm_screen_reset(screen_, 1);
}

CallerTerminal::~CallerTerminal() {
  // Frees the screen too, which belongs to vt_ and must not be released separately.
  vterm_free(vt_);
}

void CallerTerminal::Feed(std::string_view bytes) {
  for (char byte : bytes) FeedByte(static_cast<uint8_t>(byte));
  // Makes the fed bytes visible to the reading methods, except for the start of a sequence still
  // in held_, which waits for the next Feed.
  Flush();
}

// Holds bytes while they may still begin a sequence the options act on; passes them on
// as they are once they cannot.
void CallerTerminal::FeedByte(uint8_t byte) {
  const auto acted_on = [this](std::string_view sequence) {
    return (options_.save_restore_position &&
            (sequence == kSavePosition || sequence == kRestorePosition)) ||
           (options_.clear_homes && sequence == kClear);
  };
  // A complete sequence also begins with itself, so this must be asked only after acted_on has
  // said no; otherwise the sequence would be held and not carried out.
  const auto begins_one = [this](std::string_view start) {
    const auto begins = [start](std::string_view sequence) { return sequence.starts_with(start); };
    return (options_.save_restore_position &&
            (begins(kSavePosition) || begins(kRestorePosition))) ||
           (options_.clear_homes && begins(kClear));
  };
  std::string held = held_ + static_cast<char>(byte);
  if (acted_on(held)) {
    held_.clear();
    if (held == kSavePosition) {
      // vterm's cursor lags behind while bytes wait in pending_, so they go in first; without this
      // an outdated position would be saved.
      Flush();
      saved_ = Cursor();
    } else if (held == kRestorePosition) {
      // Restoring becomes an absolute move: a saved row 5 and column 10 give ESC [5;10H. Both
      // count from 1, as the sequence does.
      pending_ +=
          "\x1b[" + std::to_string(saved_.first) + ";" + std::to_string(saved_.second) + "H";
    } else {
      // The clear sequence alone leaves vterm's cursor in place, so the move to the top left is
      // added.
      pending_ += std::string(kClear) + "\x1b[H";
    }
    return;
  }
  if (begins_one(held)) {
    held_ = std::move(held);
    return;
  }
  // Not one of them: what was held goes on as it is, and this byte is looked at afresh.
  const std::string passed = std::move(held_);
  held_.clear();
  for (char c : passed) Translate(static_cast<uint8_t>(c));
  if (!passed.empty()) {
    // This goes only one level deep, since held_ is now empty. The byte may itself start a
    // sequence: after ESC ESC the first is passed on and the second is held.
    FeedByte(byte);
  } else {
    Translate(byte);
  }
}

void CallerTerminal::Translate(uint8_t byte) {
  if (byte < 0x80 || options_.high_bytes == HighBytes::kRaw) {
    pending_ += static_cast<char>(byte);
  } else if (options_.high_bytes == HighBytes::kPrivateUse) {
    platform::AppendUtf8(kPrivateBytes + byte, pending_);
  } else {
    // The table starts at byte 0x80: 0xC4 is entry 68, U+2500, a horizontal line.
    platform::AppendUtf8(kCp437High[byte - 0x80], pending_);
  }
}

void CallerTerminal::Flush() {
  if (!pending_.empty()) vterm_input_write(vt_, pending_.data(), pending_.size());
  // Cleared once handed over, so that no byte goes in twice.
  pending_.clear();
}

CallerCell CallerTerminal::At(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CallerCell result;
  // vterm gives 0 for a cell with nothing in it, which looks like a blank.
  char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  if (options_.high_bytes == HighBytes::kPrivateUse && glyph >= kPrivateBytes &&
      glyph < kPrivateBytes + 0x100) {
    glyph -= kPrivateBytes;
  }
  result.glyph = glyph;
  // Bold counts as the bright bit of the colour: 4 with bold gives 12. Reverse is only reported,
  // with the two colours left as they were set.
  result.foreground = PcColourOf(cell.fg, true) | (cell.attrs.bold ? 8 : 0);
  result.background = PcColourOf(cell.bg, false);
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

CallerCell CallerTerminal::Seen(int row, int column) const {
  CallerCell cell = At(row, column);
  // Grey 7 on black 0 in reverse comes out as 0 on 7. The reverse flag stays set, so the colours
  // must not be swapped a second time.
  if (cell.reverse) std::swap(cell.foreground, cell.background);
  return cell;
}

std::string CallerTerminal::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const char32_t glyph = At(row, c).glyph;
    // Each cell gives exactly one character, with '?' for glyphs beyond ASCII, so a place in the
    // text still tells the column.
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

std::string CallerTerminal::Row(int row) const {
  return Text(row, 1, options_.columns);
}

std::string CallerTerminal::AllRows() const {
  std::string all;
  for (int row = 1; row <= options_.rows; ++row) all += Row(row) + "\n";
  return all;
}

std::u32string CallerTerminal::RowGlyphs(int row) const {
  std::u32string text;
  for (int column = 1; column <= options_.columns; ++column) text += At(row, column).glyph;
  return text;
}

std::pair<int, int> CallerTerminal::Cursor() const {
  VTermPos position;
  // Tells where vterm is, so bytes still in pending_ or held_ do not count yet.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return {position.row + 1, position.col + 1};
}

// Packs the colours the next glyph would get, not those of a cell on the screen, into one PC
// attribute byte.
uint8_t CallerTerminal::PenAttribute() const {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue bold, blink, foreground, background;
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  const int fg = PcColourOf(foreground.color, true) | (bold.boolean ? 8 : 0);
  // Three bits only, so that the background cannot spill into the blink bit. Blinking 14 on 1
  // gives 0x80 + 0x10 + 0x0E, which is 0x9E.
  const int bg = PcColourOf(background.color, false) & 7;
  return static_cast<uint8_t>((blink.boolean ? 0x80 : 0) | bg << 4 | fg);
}

}  // namespace hgp::testing
