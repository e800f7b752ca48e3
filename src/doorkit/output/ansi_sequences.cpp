// The ANSI X3.64 sequences that BBS screens use, as the emulator reads them after
// ESC "[": one table of the bytes it knows, the colour rules of SGR as a table too (each a
// switch, one row to a line), and ANSI music, which is recognised only to be swallowed.
#include <algorithm>
#include <array>

#include "doorkit/output/emulator.hpp"
#include "platform/text/control_bytes.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::doorkit {

namespace {

constexpr uint8_t kEndOfMusic = 14;
using platform::kEscape;

// A number with three digits may take a fourth; one that has reached 199 may not.
constexpr int kLargestNumberBeforeADigit = 198;
constexpr int kMostParameters = 10;

// The colour rules: attribute a after the SGR parameter v. Reverse swaps foreground and
// background and keeps bright and blink; on a monochrome adapter the colours (30 to 37,
// 40 to 47) leave a as it is.
constexpr uint8_t AttributeAfter(uint8_t a, int v, bool monochrome) {
  auto byte = [](int value) { return static_cast<uint8_t>(value); };
  // clang-format off
  switch (v) {
    case 0:  return 7;
    case 1:  return byte(a | 0x08);  // bright
    case 5:  return byte(a | 0x80);  // blink
    case 7:  return byte((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));  // reverse
    case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
             return monochrome ? a : byte((a & 0xF8) | platform::PcColourOfAnsi(v - 30));
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47:
             return monochrome ? a : byte((a & 0x8F) | (platform::PcColourOfAnsi(v - 40) << 4));
    default: return a;  // 2, 3, 4, 6, 8 to 29, 38, 39, 48 and above
  }
  // clang-format on
}

// Every colour rule but reverse keeps some bits of the attribute and sets others, so
// the rules are also two masks for each value, read off AttributeAfter itself. The SGR
// loop takes its parameters by these: a jump through the switch's table of cases for
// every parameter, whose value no branch predictor can guess, costs more.
struct ColourMasks {
  uint8_t keep;
  uint8_t set;
};
constexpr int kReverse = 7;
constexpr int kFirstColour = 30;
constexpr int kValuesWithARule = 48;  // 0 to 47
constexpr std::array<ColourMasks, kValuesWithARule> kColourMasks = [] {
  std::array<ColourMasks, kValuesWithARule> masks{};
  for (int v = 0; v < kValuesWithARule; ++v) {
    masks[v] = {AttributeAfter(0xFF, v, false), AttributeAfter(0, v, false)};
  }
  return masks;
}();

constexpr uint8_t AttributeByMasks(uint8_t a, int v, bool monochrome) {
  if (v == kReverse) return AttributeAfter(a, v, monochrome);
  if (v < 0 || v >= kValuesWithARule || (monochrome && v >= kFirstColour)) return a;
  return static_cast<uint8_t>((a & kColourMasks[v].keep) | kColourMasks[v].set);
}

// The masks give what the rules give, for every attribute and every value up to the
// first that has no rule; checked in parts, each within a compiler's step limit.
constexpr bool MasksFollowTheRules(int first_value, int last_value) {
  for (int v = first_value; v <= last_value; ++v) {
    for (int a = 0; a < 256; ++a) {
      const auto attribute = static_cast<uint8_t>(a);
      for (bool monochrome : {false, true}) {
        if (AttributeByMasks(attribute, v, monochrome) !=
            AttributeAfter(attribute, v, monochrome)) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(MasksFollowTheRules(0, 15));
static_assert(MasksFollowTheRules(16, 31));
static_assert(MasksFollowTheRules(32, kValuesWithARule));

}  // namespace

void LocalEmulator::AnsiSequenceState(uint8_t byte) {
  // After ESC "[": every byte a BBS screen may send here, and what it does. A byte that
  // is not in the table ends the sequence and is drawn.
  // clang-format off
  switch (byte) {
    case 'M':                                         return Music();
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return Digit(byte);
    case ';':                                         return Store();
    case 'H':                                         return CursorPosition();  // CUP
    case 'f':                                         return CursorPosition();  // HVP
    case 'A':                                         return CursorUp();        // CUU
    case 'B':                                         return CursorDown();      // CUD
    case 'C':                                         return CursorForward();   // CUF
    case 'D':                                         return CursorBack();      // CUB
    case 's':                                         return SaveCursor();
    case 'u':                                         return RestoreCursor();
    case 'J':                                         return EraseDisplay();    // ED
    case 'K':                                         return EraseLine();       // EL
    case 'm':                                         return SelectGraphicRendition();
    case 'n':                                         return DeviceStatusReport();  // DSR
    default:                                          return UnknownFinal(byte);
  }
  // clang-format on
}

// ANSI music: ESC "[" "M" "F", the music text, then 14.
void LocalEmulator::MusicStartState(uint8_t byte) {
  if (byte == 'F') {
    state_.parser_state = ParserState::kMusicText;
    state_.music_text.clear();
    return;
  }
  // ESC "[" "M" not followed by "F" was not music after all.
  Done();
  TextState(byte);
}

void LocalEmulator::MusicTextState(uint8_t byte) {
  if (byte == kEndOfMusic || byte == kEscape) {
    state_.music_text.clear();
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
  StoreNumber(state_.number, state_.digit_seen);
}

void LocalEmulator::StoreNumber(int16_t& number, bool& digit_seen) {
  if (state_.parameter_count < kMostParameters && digit_seen) {
    state_.parameters[state_.parameter_count] = number;
    ++state_.parameter_count;
    number = 0;
    digit_seen = false;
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

const uint8_t* LocalEmulator::AnsiRun(const uint8_t* next, const uint8_t* end) {
  // The ANSI rules for each byte up to the end of the sequence: the digits and ";" in a
  // loop of their own with the number in a register, then the final byte.
  int16_t number = state_.number;
  bool digit_seen = state_.digit_seen;
  for (; next < end; ++next) {
    const unsigned digit = *next - unsigned{'0'};
    if (digit <= 9) {
      if (number > kLargestNumberBeforeADigit) break;  // Digit abandons the sequence
      number = static_cast<int16_t>(number * 10 + static_cast<int>(digit));
      digit_seen = true;
    } else if (*next == ';') {
      StoreNumber(number, digit_seen);
    } else {
      break;
    }
  }
  state_.number = number;
  state_.digit_seen = digit_seen;
  if (next == end) return next;
  // Most sequences of a screen set colours: their final byte is tested for before the
  // jump through the table's cases, which is dearer than a test that is mostly right.
  if (*next == 'm') {
    SelectGraphicRendition();
  } else {
    AnsiSequenceState(*next);
  }
  return next + 1;
}

void LocalEmulator::Music() {
  state_.parser_state = ParserState::kMusicStart;
}

void LocalEmulator::CursorPosition() {
  Store();
  int column = state_.parameters[1] == 0 ? 1 : state_.parameters[1];
  state_.row = static_cast<int16_t>(
      std::min(StoredCount() + state_.window_top - 1, static_cast<int>(state_.window_bottom)));
  state_.column = static_cast<int16_t>(
      std::min(column + state_.window_left - 1, static_cast<int>(state_.window_right)));
  Done();
}

void LocalEmulator::CursorUp() {
  Store();
  state_.row = static_cast<int16_t>(
      std::max(state_.row - StoredCount(), static_cast<int>(state_.window_top)));
  Done();
}

void LocalEmulator::CursorDown() {
  Store();
  state_.row = static_cast<int16_t>(
      std::min(state_.row + StoredCount(), static_cast<int>(state_.window_bottom)));
  Done();
}

void LocalEmulator::CursorForward() {
  Store();
  state_.column = static_cast<int16_t>(
      std::min(state_.column + StoredCount(), static_cast<int>(state_.window_right)));
  Done();
}

void LocalEmulator::CursorBack() {
  Store();
  state_.column = static_cast<int16_t>(
      std::max(state_.column - StoredCount(), static_cast<int>(state_.window_left)));
  Done();
}

void LocalEmulator::SaveCursor() {
  state_.saved_column = state_.column;
  state_.saved_row = state_.row;
  Done();
}

void LocalEmulator::RestoreCursor() {
  state_.column = state_.saved_column;
  state_.row = state_.saved_row;
  Done();
}

void LocalEmulator::EraseDisplay() {
  // Every form of ED clears the whole window and homes the cursor, as ANSI.SYS did.
  ClearWindow();
  Done();
}

void LocalEmulator::EraseLine() {
  ClearToEndOfLine();
  Done();
}

void LocalEmulator::SelectGraphicRendition() {
  Store();
  if (state_.parameter_count == 0) {
    state_.parameters[0] = 0;
    state_.parameter_count = 1;
  }
  uint8_t attribute = state_.attribute;
  for (int index = 0; index < state_.parameter_count; ++index) {
    attribute = AttributeByMasks(attribute, state_.parameters[index], state_.monochrome);
  }
  state_.attribute = attribute;
  Done();
}

void LocalEmulator::DeviceStatusReport() {
  // The caller's terminal answers; the local copy must not add a second answer.
  Done();
}

void LocalEmulator::UnknownFinal(uint8_t byte) {
  Done();
  TextState(byte);
}

}  // namespace hgp::doorkit
