// A local screen and emulator for the emulator's tests: the screen starts "used" (dots
// in the window, a status text below it), so a test can tell a blank that the emulator
// drew from a cell it never touched.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "doorkit/output/emulator.hpp"
#include "platform/pc/local_screen.hpp"

namespace hgp::doorkit::testing {

using platform::Cell;
using platform::LocalScreen;

struct Window {
  int left = 1, top = 1, right = 80, bottom = 23;
};

enum class Avatar { kOn, kOff };
enum class Adapter { kColour, kMonochrome };

struct TerminalSetup {
  Avatar avatar = Avatar::kOn;
  Adapter adapter = Adapter::kColour;
  Window window = {};
};

// ESC followed by the text.
inline std::string Esc(std::string_view text) {
  return "\x1b" + std::string(text);
}

// Bytes by number, for AVATAR codes and their binary arguments.
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text.push_back(static_cast<char>(byte));
  return text;
}

// What the tests compare after a run: every cell, the cursor and the attribute.
struct Snapshot {
  std::array<Cell, LocalScreen::kRows * LocalScreen::kColumns> cells{};
  int row = 0, column = 0;
  int attribute = 0;
  bool operator==(const Snapshot&) const = default;
};

// The cell the screen holds before the emulator runs.
inline Cell UsedCell(int row, int) {
  if (row > 23) return Cell{static_cast<uint8_t>('0' + row - 20), 0x70};  // the status rows
  return Cell{'.', 7};
}

class Terminal {
 public:
  explicit Terminal(const TerminalSetup& setup = {}) : emulator_(screen_) {
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        Cell cell = UsedCell(row, column);
        screen_.Put(row, column, cell.character, cell.attribute);
      }
    }
    emulator_.SetAvatar(setup.avatar == Avatar::kOn);
    emulator_.SetMonochrome(setup.adapter == Adapter::kMonochrome);
    const Window& w = setup.window;
    emulator_.SetWindow(w.left, w.top, w.right, w.bottom);
    window_ = w;
  }

  void Feed(std::string_view bytes) { emulator_.EmulateText(bytes); }

  bool CursorInWindow() const {
    return emulator_.row() >= window_.top && emulator_.row() <= window_.bottom &&
           emulator_.column() >= window_.left && emulator_.column() <= window_.right;
  }

  // True when every cell outside the window still holds what it held at the start.
  bool OutsideUntouched() const {
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        bool inside = row >= window_.top && row <= window_.bottom && column >= window_.left &&
                      column <= window_.right;
        if (!inside && !(screen_.At(row, column) == UsedCell(row, column))) return false;
      }
    }
    return true;
  }

  Snapshot Take() const {
    Snapshot snapshot;
    for (int row = 1; row <= LocalScreen::kRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        snapshot.cells[static_cast<size_t>((row - 1) * LocalScreen::kColumns + column - 1)] =
            screen_.At(row, column);
      }
    }
    snapshot.row = emulator_.row();
    snapshot.column = emulator_.column();
    snapshot.attribute = emulator_.attribute();
    return snapshot;
  }

  LocalScreen& screen() { return screen_; }
  LocalEmulator& emulator() { return emulator_; }
  const LocalEmulator& emulator() const { return emulator_; }

 private:
  LocalScreen screen_;
  LocalEmulator emulator_;
  Window window_;
};

}  // namespace hgp::doorkit::testing
