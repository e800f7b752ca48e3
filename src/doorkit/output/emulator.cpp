// The emulator's parser: the one switch over its states, the text rules, the escape
// state, the loop that takes a text a run at a time, and the steps every rule shares: the
// cursor, wrap, scroll and clear steps that keep everything inside the window.
#include "doorkit/output/emulator.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/text/control_bytes.hpp"

namespace hgp::doorkit {

namespace {

using platform::kBackspace;
using platform::kCarriageReturn;
using platform::kEscape;
using platform::kFormFeed;
using platform::kLineFeed;
using platform::kTab;
constexpr char kAvatarLeadIn = 22;  // ^V
constexpr char kAvatarRepeat = 25;  // ^Y

// The bytes the text rules put on the screen as they are: all but the eight controls.
constexpr std::array<bool, 256> kPrintedInText = [] {
  std::array<bool, 256> printed{};
  printed.fill(true);
  for (const char control : {kBackspace, kTab, kLineFeed, kFormFeed, kCarriageReturn, kAvatarLeadIn,
                             kAvatarRepeat, kEscape}) {
    printed[static_cast<uint8_t>(control)] = false;
  }
  return printed;
}();

}  // namespace

LocalEmulator::LocalEmulator(platform::LocalScreen& screen) : screen_(screen) {
  ResetEmulator();
}

void LocalEmulator::ResetEmulator() {
  state_.attribute = 7;
  state_.parser_state = ParserState::kText;
  state_.music_text.clear();
  SetWindow(1, 1, 80, 23);
}

void LocalEmulator::SetWindow(int left, int top, int right, int bottom) {
  state_.window_left = static_cast<int16_t>(left);
  state_.window_top = static_cast<int16_t>(top);
  state_.window_right = static_cast<int16_t>(right);
  state_.window_bottom = static_cast<int16_t>(bottom);
  state_.column = state_.saved_column = state_.window_left;
  state_.row = state_.saved_row = state_.window_top;
  // A row of a window on the screen is written a run at a time; cells of one off it
  // are dropped one by one, as the screen drops them.
  window_on_screen_ = 1 <= left && left <= right && right <= platform::LocalScreen::kColumns &&
                      1 <= top && top <= bottom && bottom <= platform::LocalScreen::kRows;
}

void LocalEmulator::EmulateByte(uint8_t byte) {
  // clang-format off
  switch (state_.parser_state) {
    case ParserState::kText:            return TextState(byte);
    case ParserState::kEscape:          return EscapeState(byte);
    case ParserState::kAnsiSequence:    return AnsiSequenceState(byte);
    case ParserState::kMusicStart:      return MusicStartState(byte);
    case ParserState::kMusicText:       return MusicTextState(byte);
    case ParserState::kAvatarCommand:   return AvatarCommandState(byte);
    case ParserState::kAvatarArguments: return AvatarArgumentsState(byte);
  }
  // clang-format on
}

void LocalEmulator::EmulateText(std::string_view text) {
  // The same rules as EmulateByte, byte for byte. What screens are mostly made of, runs
  // of text and ESC "[" sequences, is taken here in loops of its own; every other byte
  // goes through EmulateByte.
  const auto* next = reinterpret_cast<const uint8_t*>(text.data());
  const auto* const end = next + text.size();
  // A screen's usual course, a run of text then ESC "[" and a sequence, is one pass of
  // this loop, the states taken in their order.
  while (next < end) {
    if (state_.parser_state == ParserState::kText) {
      if (kPrintedInText[*next] && !state_.insert_mode && window_on_screen_) {
        next = PrintRun(next, end);
        if (next == end) return;
      }
      if (*next != kEscape) {
        EmulateByte(*next++);
        continue;
      }
      StartEscape();
      if (++next == end) return;
    }
    if (state_.parser_state == ParserState::kEscape) {
      if (*next != '[') {
        EmulateByte(*next++);
        continue;
      }
      StartSequence();
      if (++next == end) return;
    }
    if (state_.parser_state != ParserState::kAnsiSequence) {
      EmulateByte(*next++);
      continue;
    }
    next = AnsiRun(next, end);
  }
}

// Inlined into EmulateText: the runs of a screen are a few bytes long, and a call for
// each, with its registers saved and restored, costs about as much as the run.
[[gnu::always_inline]] inline const uint8_t* LocalEmulator::PrintRun(const uint8_t* next,
                                                                     const uint8_t* end) {
  // Put character for every byte of the run, straight into the cursor's row, with one
  // change of the screen for the row's cells however many changed. The colour and the
  // cursor's cell are held in registers: a cell written could otherwise be taken to
  // overwrite them.
  const uint8_t attribute = state_.attribute;
  platform::Cell* row = screen_.RowCells(state_.row);
  platform::Cell* cell = row + (state_.column - 1);
  platform::Cell* edge = row + (state_.window_right - 1);
  bool changed = false;
  for (; next < end; ++next) {
    const uint8_t character = *next;
    if (!kPrintedInText[character]) break;
    const platform::Cell wanted{character, attribute};
    // Both bytes of the cell compared at once.
    changed |= std::bit_cast<uint16_t>(*cell) != std::bit_cast<uint16_t>(wanted);
    *cell = wanted;
    // Before the edge, not merely not at it: a cursor somehow past it wraps at once
    // rather than writing on into the next row.
    if (cell < edge) {
      ++cell;
      continue;
    }
    // Advance past the right edge: the wrap, and the line feed that may scroll.
    if (changed) screen_.CountChange();
    changed = false;
    LineFeed();
    row = screen_.RowCells(state_.row);
    cell = row + (state_.window_left - 1);
    edge = row + (state_.window_right - 1);
  }
  if (changed) screen_.CountChange();
  state_.column = static_cast<int16_t>(cell - row + 1);
  return next;
}

void LocalEmulator::TextState(uint8_t byte) {
  switch (byte) {
    case kAvatarLeadIn:
      // With AVATAR off the ^V is dropped and what follows is plain text.
      if (!state_.avatar_on) return;
      state_.avatar_arguments.clear();
      state_.parser_state = ParserState::kAvatarCommand;
      return;
    case kAvatarRepeat:
      if (!state_.avatar_on) return;
      return AwaitAvatarArguments(AvatarCommand::kRepeatCharacter, 2);
    case kFormFeed:
      // The AVATAR clear screen, taken whether AVATAR is on or not.
      state_.attribute = 3;
      return ClearWindow();
    case kEscape:
      return StartEscape();
    case kCarriageReturn:
      state_.column = state_.window_left;
      return;
    case kLineFeed:
      return LineFeed();
    case kBackspace:
      if (state_.column > state_.window_left) {
        --state_.column;
        screen_.Put(state_.row, state_.column, ' ', state_.attribute);
      }
      return;
    case kTab:
      // Tab stops every 8 columns counted from the screen's edge, as the caller's
      // terminal puts them, not from the window's.
      state_.column = ClampColumn((state_.column / 8) * 8 + 8);
      return;
    default:
      if (state_.insert_mode) {
        for (int column = state_.window_right; column > state_.column; --column) {
          platform::Cell left = screen_.At(state_.row, column - 1);
          screen_.Put(state_.row, column, left.character, left.attribute);
        }
      }
      return PutCharacter(byte);
  }
}

void LocalEmulator::EscapeState(uint8_t byte) {
  if (byte == '[') return StartSequence();
  // Only ESC "[" starts a sequence; the ESC is dropped and the byte is text.
  state_.parser_state = ParserState::kText;
  TextState(byte);
}

void LocalEmulator::StartEscape() {
  state_.parser_state = ParserState::kEscape;
}

void LocalEmulator::StartSequence() {
  state_.parser_state = ParserState::kAnsiSequence;
  state_.number = 0;
  state_.parameter_count = 0;
  state_.digit_seen = false;
  state_.parameters.fill(1);
}

void LocalEmulator::LineFeed() {
  if (state_.row + 1 > state_.window_bottom) {
    state_.row = state_.window_bottom;
    ScrollArea(platform::ScrollDirection::kUp, state_.window_top, state_.window_left,
               state_.window_bottom, state_.window_right, 1, state_.attribute);
  } else {
    ++state_.row;
  }
}

void LocalEmulator::Advance() {
  if (state_.column + 1 > state_.window_right) {
    // The wrap happens as soon as the right edge is written, not at the next character.
    state_.column = state_.window_left;
    LineFeed();
  } else {
    ++state_.column;
  }
}

void LocalEmulator::PutCharacter(uint8_t character) {
  screen_.Put(state_.row, state_.column, character, state_.attribute);
  Advance();
}

void LocalEmulator::ClearWindow() {
  screen_.Blank({state_.window_top, state_.window_left, state_.window_bottom, state_.window_right},
                state_.attribute);
  state_.column = state_.window_left;
  state_.row = state_.window_top;
}

void LocalEmulator::ClearToEndOfLine() {
  screen_.Blank({state_.row, state_.column, state_.row, state_.window_right}, state_.attribute);
}

int16_t LocalEmulator::ClampRow(int row) const {
  return static_cast<int16_t>(
      std::clamp(row, static_cast<int>(state_.window_top), static_cast<int>(state_.window_bottom)));
}

int16_t LocalEmulator::ClampColumn(int column) const {
  return static_cast<int16_t>(std::clamp(column, static_cast<int>(state_.window_left),
                                         static_cast<int>(state_.window_right)));
}

void LocalEmulator::ScrollArea(platform::ScrollDirection direction, int top, int left, int bottom,
                               int right, int lines, uint8_t attribute) {
  // The BIOS takes a count of 0 as "blank the area"; the kit asks for the window's
  // height instead, which comes to the same over an area no taller than the window.
  if (lines == 0) lines = window_bottom_setting_;
  screen_.Scroll(direction, {top, left, bottom, right}, lines, attribute);
}

}  // namespace hgp::doorkit
