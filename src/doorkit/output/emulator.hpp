// The local terminal emulator: draws on the sysop's screen what the caller's terminal
// draws from the same bytes (ANSI X3.64 as BBS screens use it, ANSI music swallowed,
// AVATAR/0 and the AVATAR/0+ additions), inside a window that leaves the status rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/local_screen.hpp"

namespace hgp::doorkit {

enum class ParserState : uint8_t { kText, kEscape, kSequence };

// The command whose argument bytes are being collected. The first values are the
// AVATAR command bytes themselves; the rest are the emulator's own steps.
enum class AvatarCommand : int16_t {
  kNone = 0,
  kSetAttribute = 1,
  kLocate = 8,
  kScrollUp = 10,
  kScrollDown = 11,
  kClearArea = 12,
  kInitialiseArea = 13,
  kRepeatCharacter = 256,  // from ^Y
  kPatternLength,          // from ^V^Y
  kPatternBytes,
  kPatternCount,
};

// All numbers are 16-bit signed; rows and columns count from 1.
struct EmulatorState {
  int16_t column = 1, row = 1;
  int16_t window_left = 1, window_top = 1, window_right = 80, window_bottom = 23;
  int16_t saved_column = 1, saved_row = 1;
  uint8_t attribute = 7;
  ParserState parser_state = ParserState::kText;
  int16_t number = 0;
  int16_t parameter_count = 0;
  bool digit_seen = false;
  std::array<int16_t, 11> parameters{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  uint8_t music_state = 0;
  std::string music_text;
  int16_t avatar_count = 0;
  AvatarCommand avatar_command = AvatarCommand::kNone;
  std::string avatar_arguments;
  std::string pattern;
  bool insert_mode = false;
  bool avatar_on = true;
  bool monochrome = false;
};

class LocalEmulator {
 public:
  explicit LocalEmulator(platform::LocalScreen& screen);

  // Attribute 7, parser in text, music off, window rows 1 to 23 and columns 1 to 80.
  void ResetEmulator();
  // Sets the window and puts the cursor and the saved position at its top left.
  void SetWindow(int left, int top, int right, int bottom);
  // Interprets one byte; every byte is consumed and none is ever an error.
  void EmulateByte(uint8_t byte);
  // EmulateByte for each byte of the text, first to last.
  void EmulateText(std::string_view text);

  // Whether ^V and ^Y are interpreted (DoorSettings 19).
  void SetAvatar(bool on) { state_.avatar_on = on; }
  // On a monochrome adapter colour parameters are ignored.
  void SetMonochrome(bool on) { state_.monochrome = on; }
  // The line count that replaces 0 in a scroll of an area (DoorSettings 6).
  void SetWindowBottomSetting(int rows) { window_bottom_setting_ = rows; }

  const EmulatorState& state() const { return state_; }
  uint8_t attribute() const { return state_.attribute; }
  int row() const { return state_.row; }
  int column() const { return state_.column; }

 private:
  platform::LocalScreen& screen_;
  EmulatorState state_;
  int window_bottom_setting_ = 23;
};

}  // namespace hgp::doorkit
