// Feeds arbitrary bytes to the local emulator and stops at the first byte after which
// the cursor is outside the window or a cell outside the window has changed; then feeds
// the same bytes in pieces through EmulateText, whose runs of text and sequences take
// their own loops, and stops unless that leaves the same screen and state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "doorkit/output/emulator.hpp"
#include "platform/pc/local_screen.hpp"

namespace {

using hgp::platform::Cell;
using hgp::platform::LocalScreen;

struct Window {
  int left = 1, top = 1, right = 80, bottom = 23;
  bool Holds(int row, int column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
};

[[noreturn]] void Fail(const char* what, size_t offset) {
  std::fprintf(stderr, "emulator_fuzz: %s after byte %zu\n", what, offset);
  std::abort();
}

Cell Marker(int row, int column) {
  return Cell{static_cast<uint8_t>('A' + (row + column) % 26), static_cast<uint8_t>(row)};
}

// The check runs after every byte; kept out of the coverage counters, which only the
// emulator's own branches should steer. (The tests' replay, built by gcc, has none.)
#if defined(__clang__)
#define HGP_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define HGP_NOT_COVERED
#endif
HGP_NOT_COVERED bool OutsideUnchanged(const LocalScreen& screen, const Window& window) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    const bool row_inside = row >= window.top && row <= window.bottom;
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      // Inside the window's rows only the columns beside the window need a look.
      if (row_inside && column == window.left) column = window.right + 1;
      if (column > LocalScreen::kColumns) break;
      if (!(screen.At(row, column) == Marker(row, column))) return false;
    }
  }
  return true;
}

}  // namespace

void Prepare(LocalScreen& screen) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      Cell marker = Marker(row, column);
      screen.Put(row, column, marker.character, marker.attribute);
    }
  }
}

// A first byte below 8 chooses the set-up (bit 0 AVATAR off, bit 1 monochrome, bit 2 a
// window from the next four bytes); anything else, a real screen for one, is all stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LocalScreen screen;
  Prepare(screen);
  hgp::doorkit::LocalEmulator emulator(screen);
  LocalScreen text_screen;
  Prepare(text_screen);
  hgp::doorkit::LocalEmulator text_emulator(text_screen);
  Window window;
  size_t start = 0;
  if (size > 0 && data[0] < 8) {
    const uint8_t flags = data[0];
    start = 1;
    emulator.SetAvatar((flags & 1) == 0);
    emulator.SetMonochrome((flags & 2) != 0);
    if ((flags & 4) != 0 && size >= 5) {
      int a = 1 + data[1] % 80, b = 1 + data[2] % 80, c = 1 + data[3] % 23, d = 1 + data[4] % 23;
      window = {a < b ? a : b, c < d ? c : d, a < b ? b : a, c < d ? d : c};
      start = 5;
    }
  }
  emulator.SetWindow(window.left, window.top, window.right, window.bottom);
  if (size > 0 && data[0] < 8) {
    text_emulator.SetAvatar((data[0] & 1) == 0);
    text_emulator.SetMonochrome((data[0] & 2) != 0);
  }
  text_emulator.SetWindow(window.left, window.top, window.right, window.bottom);

  for (size_t offset = start; offset < size; ++offset) {
    emulator.EmulateByte(data[offset]);
    if (!window.Holds(emulator.row(), emulator.column())) Fail("cursor outside the window", offset);
    if (!OutsideUnchanged(screen, window)) Fail("a cell outside the window changed", offset);
  }

  // Cut after a byte that the input itself picks, so the fuzzer steers the cuts too.
  const auto* text = reinterpret_cast<const char*>(data);
  size_t piece_start = start;
  for (size_t offset = start; offset < size; ++offset) {
    if ((data[offset] * 31u + offset) % 5 != 0 && offset + 1 < size) continue;
    text_emulator.EmulateText(std::string_view(text + piece_start, offset + 1 - piece_start));
    piece_start = offset + 1;
  }
  if (!(text_emulator.state() == emulator.state())) Fail("EmulateText left another state", size);
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      if (!(text_screen.At(row, column) == screen.At(row, column))) {
        Fail("EmulateText drew another screen", size);
      }
    }
  }
  return 0;
}
