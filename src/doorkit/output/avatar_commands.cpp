// The AVATAR codes: level 0 of FSC-0025 (^V^A to ^V^H, ^Y) and the AVATAR/0+ additions
// (^V^I to ^V^N, ^V^Y), as one table of {code, argument count, action}. A command with
// arguments waits for all of them, however they are split over calls, then runs.
#include <algorithm>

#include "doorkit/output/avatar_pattern.hpp"
#include "doorkit/output/emulator.hpp"

namespace hgp::doorkit {

namespace {

enum class InsertMode : uint8_t { kKept, kSwitchedOff };

}  // namespace

struct LocalEmulator::AvatarRow {
  // The byte after ^V; -1 for the emulator's own steps, which no byte reaches.
  int byte;
  // The step whose arguments are collected; kNone for a command that runs at once.
  AvatarCommand step;
  int16_t argument_count;
  void (LocalEmulator::*action)();
  InsertMode insert;
};

std::span<const LocalEmulator::AvatarRow> LocalEmulator::AvatarCommands() {
  using enum AvatarCommand;
  using enum InsertMode;
  using E = LocalEmulator;
  static constexpr AvatarRow kAvatarCommands[] = {
      // {byte after ^V, step whose arguments it collects, their count, action, insert mode}
      {1, kSetAttribute, 1, &E::SetAttributeCommand, kSwitchedOff},       // ^V^A
      {2, kNone, 0, &E::BlinkCommand, kSwitchedOff},                      // ^V^B
      {3, kNone, 0, &E::CursorUpCommand, kSwitchedOff},                   // ^V^C
      {4, kNone, 0, &E::CursorDownCommand, kSwitchedOff},                 // ^V^D
      {5, kNone, 0, &E::CursorLeftCommand, kSwitchedOff},                 // ^V^E
      {6, kNone, 0, &E::CursorRightCommand, kSwitchedOff},                // ^V^F
      {7, kNone, 0, &E::ClearToEndOfLineCommand, kSwitchedOff},           // ^V^G
      {8, kLocate, 2, &E::LocateCommand, kSwitchedOff},                   // ^V^H
      {9, kNone, 0, &E::InsertModeCommand, kKept},                        // ^V^I
      {10, kScrollUp, 5, &E::ScrollAreaUpCommand, kSwitchedOff},          // ^V^J
      {11, kScrollDown, 5, &E::ScrollAreaDownCommand, kSwitchedOff},      // ^V^K
      {12, kClearArea, 3, &E::ClearAreaCommand, kSwitchedOff},            // ^V^L
      {13, kInitialiseArea, 4, &E::InitialiseAreaCommand, kSwitchedOff},  // ^V^M
      {14, kNone, 0, &E::DeleteCharacterCommand, kSwitchedOff},           // ^V^N
      {25, kPatternLength, 1, &E::PatternLengthCommand, kKept},           // ^V^Y
      {-1, kRepeatCharacter, 2, &E::RepeatCharacterCommand, kKept},       // ^Y
      // The pattern's bytes: as many as its length byte said.
      {-1, kPatternBytes, 0, &E::PatternBytesCommand, kKept},
      {-1, kPatternCount, 1, &E::PatternCountCommand, kKept},
  };
  return kAvatarCommands;
}

const LocalEmulator::AvatarRow* LocalEmulator::AvatarRowOfByte(uint8_t byte) {
  for (const AvatarRow& row : AvatarCommands()) {
    if (row.byte == byte) return &row;
  }
  return nullptr;
}

const LocalEmulator::AvatarRow* LocalEmulator::AvatarRowOfStep(AvatarCommand step) {
  for (const AvatarRow& row : AvatarCommands()) {
    if (row.step == step) return &row;
  }
  return nullptr;
}

void LocalEmulator::AvatarCommandState(uint8_t byte) {
  const AvatarRow* row = AvatarRowOfByte(byte);
  if (row == nullptr) {
    // Not a command: the ^V is dropped and the byte is text.
    Done();
    return TextState(byte);
  }
  if (row->insert == InsertMode::kSwitchedOff) state_.insert_mode = false;
  if (row->argument_count == 0) {
    Done();
    return (this->*row->action)();
  }
  AwaitAvatarArguments(row->step, row->argument_count);
}

void LocalEmulator::AwaitAvatarArguments(AvatarCommand command, int count) {
  state_.parser_state = ParserState::kAvatarArguments;
  state_.avatar_command = command;
  state_.avatar_arguments_awaited = static_cast<int16_t>(count);
  state_.avatar_arguments.clear();
}

void LocalEmulator::AvatarArgumentsState(uint8_t byte) {
  // Argument bytes are taken as they come, ESC and control bytes included.
  state_.avatar_arguments.push_back(static_cast<char>(byte));
  if (static_cast<int>(state_.avatar_arguments.size()) < state_.avatar_arguments_awaited) return;
  const AvatarRow* row = AvatarRowOfStep(state_.avatar_command);
  // The pattern steps go on to await what comes next of the pattern.
  Done();
  if (row != nullptr) (this->*row->action)();
}

uint8_t LocalEmulator::Argument(int number) const {
  return static_cast<uint8_t>(state_.avatar_arguments[static_cast<size_t>(number - 1)]);
}

void LocalEmulator::SetAttributeCommand() {
  state_.attribute = Argument(1);
}

void LocalEmulator::BlinkCommand() {
  state_.attribute = static_cast<uint8_t>(state_.attribute | 0x80);
}

void LocalEmulator::CursorUpCommand() {
  state_.row = ClampRow(state_.row - 1);
}

void LocalEmulator::CursorDownCommand() {
  state_.row = ClampRow(state_.row + 1);
}

void LocalEmulator::CursorLeftCommand() {
  state_.column = ClampColumn(state_.column - 1);
}

void LocalEmulator::CursorRightCommand() {
  state_.column = ClampColumn(state_.column + 1);
}

void LocalEmulator::ClearToEndOfLineCommand() {
  ClearToEndOfLine();
}

void LocalEmulator::LocateCommand() {
  // Screen positions, not counted from the window's corner.
  state_.row = ClampRow(Argument(1));
  state_.column = ClampColumn(Argument(2));
}

void LocalEmulator::InsertModeCommand() {
  state_.insert_mode = true;
}

void LocalEmulator::ScrollAreaUpCommand() {
  ScrollAreaCommand(platform::ScrollDirection::kUp);
}

void LocalEmulator::ScrollAreaDownCommand() {
  ScrollAreaCommand(platform::ScrollDirection::kDown);
}

void LocalEmulator::ScrollAreaCommand(platform::ScrollDirection direction) {
  ScrollArea(direction, ClampRow(Argument(2)), ClampColumn(Argument(3)), ClampRow(Argument(4)),
             ClampColumn(Argument(5)), Argument(1), state_.attribute);
}

void LocalEmulator::ClearAreaCommand() {
  // Both corners are inside the area: 2 lines and 5 columns cover 3 rows and 6 columns.
  screen_.Blank({state_.row, state_.column, ClampRow(state_.row + Argument(2)),
                 ClampColumn(state_.column + Argument(3))},
                Argument(1));
}

void LocalEmulator::InitialiseAreaCommand() {
  const int bottom = ClampRow(state_.row + Argument(3));
  const int right = ClampColumn(state_.column + Argument(4));
  for (int row = state_.row; row <= bottom; ++row) {
    for (int column = state_.column; column <= right; ++column) {
      screen_.Put(row, column, Argument(2), Argument(1));
    }
  }
}

void LocalEmulator::DeleteCharacterCommand() {
  for (int column = state_.column; column < state_.window_right; ++column) {
    platform::Cell right = screen_.At(state_.row, column + 1);
    screen_.Put(state_.row, column, right.character, right.attribute);
  }
  screen_.Put(state_.row, state_.window_right, ' ', state_.attribute);
}

void LocalEmulator::RepeatCharacterCommand() {
  // Each copy wraps and scrolls like a printed character; insert mode does not apply.
  for (int copy = 0; copy < Argument(2); ++copy) PutCharacter(Argument(1));
}

void LocalEmulator::PatternLengthCommand() {
  const uint8_t length = Argument(1);
  if (length == 0) {
    // An empty pattern: the next byte is its count, and nothing is drawn.
    state_.pattern.clear();
    return AwaitAvatarArguments(AvatarCommand::kPatternCount, 1);
  }
  AwaitAvatarArguments(AvatarCommand::kPatternBytes, length);
}

void LocalEmulator::PatternBytesCommand() {
  state_.pattern = state_.avatar_arguments;
  AwaitAvatarArguments(AvatarCommand::kPatternCount, 1);
}

void LocalEmulator::PatternCountCommand() {
  // Emptied before it is fed, so a pattern that the fed bytes start collecting survives.
  std::string pattern = std::move(state_.pattern);
  state_.pattern.clear();
  RepeatPattern(pattern, Argument(1));
}

void LocalEmulator::RepeatPattern(const std::string& pattern, int count) {
  // The fed bytes can spell a new pattern repeat (from a nested repeat left incomplete),
  // and such a pattern can rebuild itself at every turn; one level of feeding is all a
  // screen needs, so a repeat completed while feeding is dropped.
  if (feeding_pattern_) return;
  const std::string expanded = ExpandNestedRepeats(pattern);
  if (expanded.empty()) return;
  feeding_pattern_ = true;
  for (int copy = 0; copy < count; ++copy) {
    for (char byte : expanded) EmulateByte(static_cast<uint8_t>(byte));
  }
  feeding_pattern_ = false;
}

}  // namespace hgp::doorkit
