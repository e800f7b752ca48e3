// The ANSI X3.64 sequences that BBS screens use, as the emulator reads them after
// ESC "[": one table of the bytes it knows, the colour rules of SGR as a table too, and
// ANSI music, which is recognised only to be swallowed.
#include <algorithm>
#include <array>

#include "doorkit/output/emulator.hpp"
#include "platform/pc_colours.hpp"

namespace hgp::doorkit {

struct LocalEmulator::AnsiRow {
  uint8_t first;
  uint8_t last;
  void (LocalEmulator::*action)(uint8_t byte);
};

namespace {

constexpr uint8_t kEndOfMusic = 14;
constexpr uint8_t kEscape = 27;

// A number with three digits may take a fourth; one that has reached 199 may not.
constexpr int kLargestNumberBeforeADigit = 198;
constexpr int kMostParameters = 10;

enum class ColourKind : uint8_t { kAlways, kColourOnly };

struct ColourRow {
  int first;
  int last;
  // Colour-only rows do nothing on a monochrome adapter.
  ColourKind kind;
  uint8_t (*apply)(uint8_t attribute, int value);
};

constexpr ColourRow kColourRules[] = {
    {0, 0, ColourKind::kAlways, [](uint8_t, int) -> uint8_t { return 7; }},
    {1, 1, ColourKind::kAlways, [](uint8_t a, int) -> uint8_t { return a | 0x08; }},
    {5, 5, ColourKind::kAlways, [](uint8_t a, int) -> uint8_t { return a | 0x80; }},
    // Reverse: foreground and background change places, bright and blink stay put.
    {7, 7, ColourKind::kAlways,
     [](uint8_t a, int) -> uint8_t {
       return static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
     }},
    {30, 37, ColourKind::kColourOnly,
     [](uint8_t a, int v) -> uint8_t {
       return static_cast<uint8_t>((a & 0xF8) | platform::PcColourOfAnsi(v - 30));
     }},
    {40, 47, ColourKind::kColourOnly,
     [](uint8_t a, int v) -> uint8_t {
       return static_cast<uint8_t>((a & 0x8F) | (platform::PcColourOfAnsi(v - 40) << 4));
     }},
};

}  // namespace

void LocalEmulator::AnsiRules(uint8_t byte) {
  // After ESC "[": every byte a BBS screen may send here, and what it does. A byte that
  // is not in the table ends the sequence and is drawn.
  static constexpr AnsiRow kAnsiRules[] = {
      {'M', 'M', &LocalEmulator::Music},
      {'0', '9', &LocalEmulator::Digit},
      {';', ';', &LocalEmulator::Separator},
      {'H', 'H', &LocalEmulator::CursorPosition},  // CUP
      {'f', 'f', &LocalEmulator::CursorPosition},  // HVP
      {'A', 'A', &LocalEmulator::CursorUp},        // CUU
      {'B', 'B', &LocalEmulator::CursorDown},      // CUD
      {'C', 'C', &LocalEmulator::CursorForward},   // CUF
      {'D', 'D', &LocalEmulator::CursorBack},      // CUB
      {'s', 's', &LocalEmulator::SaveCursor},
      {'u', 'u', &LocalEmulator::RestoreCursor},
      {'J', 'J', &LocalEmulator::EraseDisplay},  // ED
      {'K', 'K', &LocalEmulator::EraseLine},     // EL
      {'m', 'm', &LocalEmulator::SelectGraphicRendition},
      {'n', 'n', &LocalEmulator::DeviceStatusReport},  // DSR
  };
  for (const AnsiRow& row : kAnsiRules) {
    if (byte >= row.first && byte <= row.last) return (this->*row.action)(byte);
  }
  UnknownFinal(byte);
}

void LocalEmulator::MusicRules(uint8_t byte) {
  if (state_.music_state == 1) {
    if (byte == 'F') {
      state_.music_state = 2;
      state_.music_text.clear();
      return;
    }
    // ESC "[" "M" not followed by "F" was not music after all.
    state_.music_state = 0;
    Done();
    return TextState(byte);
  }
  if (byte == kEndOfMusic || byte == kEscape) {
    state_.music_text.clear();
    state_.music_state = 0;
    Done();
    // A music text cut short by ESC: the ESC starts the next sequence.
    if (byte == kEscape) TextState(byte);
    return;
  }
  // The tune is collected and never played; it is capped so a stream that never ends
  // its music cannot grow it without bound.
  if (state_.music_text.size() < 255) state_.music_text.push_back(static_cast<char>(byte));
}

void LocalEmulator::Store() {
  if (state_.parameter_count < kMostParameters && state_.digit_seen) {
    state_.parameters[state_.parameter_count] = state_.number;
    ++state_.parameter_count;
    state_.number = 0;
    state_.digit_seen = false;
  }
}

int LocalEmulator::StoredCount() const {
  return state_.parameters[0] == 0 ? 1 : state_.parameters[0];
}

void LocalEmulator::Digit(uint8_t byte) {
  if (state_.number <= kLargestNumberBeforeADigit) {
    state_.number = static_cast<int16_t>(state_.number * 10 + (byte - '0'));
    state_.digit_seen = true;
    return;
  }
  // Too long a number: the sequence is abandoned and the digit is drawn.
  Done();
  TextState(byte);
}

void LocalEmulator::Separator(uint8_t) {
  Store();
}

void LocalEmulator::Music(uint8_t) {
  state_.music_state = 1;
}

void LocalEmulator::CursorPosition(uint8_t) {
  Store();
  int column = state_.parameters[1] == 0 ? 1 : state_.parameters[1];
  state_.row = static_cast<int16_t>(
      std::min(StoredCount() + state_.window_top - 1, static_cast<int>(state_.window_bottom)));
  state_.column = static_cast<int16_t>(
      std::min(column + state_.window_left - 1, static_cast<int>(state_.window_right)));
  Done();
}

void LocalEmulator::CursorUp(uint8_t) {
  Store();
  state_.row = static_cast<int16_t>(
      std::max(state_.row - StoredCount(), static_cast<int>(state_.window_top)));
  Done();
}

void LocalEmulator::CursorDown(uint8_t) {
  Store();
  state_.row = static_cast<int16_t>(
      std::min(state_.row + StoredCount(), static_cast<int>(state_.window_bottom)));
  Done();
}

void LocalEmulator::CursorForward(uint8_t) {
  Store();
  state_.column = static_cast<int16_t>(
      std::min(state_.column + StoredCount(), static_cast<int>(state_.window_right)));
  Done();
}

void LocalEmulator::CursorBack(uint8_t) {
  Store();
  state_.column = static_cast<int16_t>(
      std::max(state_.column - StoredCount(), static_cast<int>(state_.window_left)));
  Done();
}

void LocalEmulator::SaveCursor(uint8_t) {
  state_.saved_column = state_.column;
  state_.saved_row = state_.row;
  Done();
}

void LocalEmulator::RestoreCursor(uint8_t) {
  state_.column = state_.saved_column;
  state_.row = state_.saved_row;
  Done();
}

void LocalEmulator::EraseDisplay(uint8_t) {
  // Every form of ED clears the whole window and homes the cursor, as ANSI.SYS did.
  ClearWindow();
  Done();
}

void LocalEmulator::EraseLine(uint8_t) {
  ClearToEndOfLine();
  Done();
}

void LocalEmulator::SelectGraphicRendition(uint8_t) {
  Store();
  if (state_.parameter_count == 0) {
    state_.parameters[0] = 0;
    state_.parameter_count = 1;
  }
  for (int index = 0; index < state_.parameter_count; ++index)
    ApplyColour(state_.parameters[index]);
  Done();
}

void LocalEmulator::ApplyColour(int value) {
  for (const ColourRow& row : kColourRules) {
    if (value < row.first || value > row.last) continue;
    if (row.kind == ColourKind::kColourOnly && state_.monochrome) return;
    state_.attribute = row.apply(state_.attribute, value);
    return;
  }
}

void LocalEmulator::DeviceStatusReport(uint8_t) {
  // The caller's terminal answers; the local copy must not add a second answer.
  Done();
}

void LocalEmulator::UnknownFinal(uint8_t byte) {
  Done();
  TextState(byte);
}

}  // namespace hgp::doorkit
