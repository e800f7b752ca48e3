// The local terminal emulator: draws on the sysop's screen what the caller's terminal
// draws from the same bytes (ANSI X3.64 as BBS screens use it, ANSI music swallowed,
// AVATAR/0 and the AVATAR/0+ additions), inside a window that leaves the status rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/local_screen.hpp"

namespace hgp::doorkit {

// Every state of the parser, one to a rule table. The rules' sequence state is three
// kinds of sequence here, each with its steps (music state 1 and 2, the AVATAR count -1
// and n): what follows ESC "[", the ANSI music it may start, and the AVATAR codes.
enum class ParserState : uint8_t {
  kText,             // the text rules
  kEscape,           // ESC seen: "[" starts a sequence
  kAnsiSequence,     // after ESC "[": the ANSI rules (digits, ";", a final byte)
  kMusicStart,       // after ESC "[" "M": "F" starts a music text
  kMusicText,        // a music text, collected up to 14
  kAvatarCommand,    // after ^V: the AVATAR command rules
  kAvatarArguments,  // the argument bytes of avatar_command, avatar_arguments_awaited of them
};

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
  std::string music_text;
  int16_t avatar_arguments_awaited = 0;
  AvatarCommand avatar_command = AvatarCommand::kNone;
  std::string avatar_arguments;
  std::string pattern;
  bool insert_mode = false;
  bool avatar_on = true;
  bool monochrome = false;
  bool operator==(const EmulatorState&) const = default;
};

class LocalEmulator {
 public:
  explicit LocalEmulator(platform::LocalScreen& screen);

  // Attribute 7, parser in text, window rows 1 to 23 and columns 1 to 80.
  void ResetEmulator();
  // Sets the window and puts the cursor and the saved position at its top left.
  void SetWindow(int left, int top, int right, int bottom);
  // Interprets one byte; every byte is consumed and none is ever an error.
  void EmulateByte(uint8_t byte);
  // EmulateByte for each byte of the text, first to last; the same result, with runs of
  // text and ANSI sequences taken in loops of their own.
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
  // One row of the AVATAR command table (avatar_commands.cpp).
  struct AvatarRow;

  // One function per parser state: the text and escape states (emulator.cpp), the ANSI
  // and music states (ansi_sequences.cpp), the AVATAR states (avatar_commands.cpp).
  void TextState(uint8_t byte);
  void EscapeState(uint8_t byte);
  void AnsiSequenceState(uint8_t byte);
  void MusicStartState(uint8_t byte);
  void MusicTextState(uint8_t byte);
  void AvatarCommandState(uint8_t byte);
  void AvatarArgumentsState(uint8_t byte);
  void StartEscape();
  void StartSequence();
  // The AVATAR arguments state, for `count` argument bytes of `command`.
  void AwaitAvatarArguments(AvatarCommand command, int count);

  // EmulateText's runs: each takes the bytes of its run from `next` on, as EmulateByte
  // would, and returns the first byte after it.
  const uint8_t* PrintRun(const uint8_t* next, const uint8_t* end);  // text printed
  const uint8_t* AnsiRun(const uint8_t* next, const uint8_t* end);   // after ESC "["

  // Inner steps the rules share (emulator.cpp).
  void LineFeed();
  void Advance();
  void PutCharacter(uint8_t character);
  void ClearWindow();
  void ClearToEndOfLine();
  void Done() { state_.parser_state = ParserState::kText; }
  int16_t ClampRow(int row) const;
  int16_t ClampColumn(int column) const;
  void ScrollArea(platform::ScrollDirection direction, int top, int left, int bottom, int right,
                  int lines, uint8_t attribute);
  void RepeatPattern(const std::string& pattern, int count);  // avatar_commands.cpp

  // ANSI actions, after ESC "[" (ansi_sequences.cpp).
  void Digit(uint8_t byte);
  void Music();
  void CursorPosition();
  void CursorUp();
  void CursorDown();
  void CursorForward();
  void CursorBack();
  void SaveCursor();
  void RestoreCursor();
  void EraseDisplay();
  void EraseLine();
  void SelectGraphicRendition();
  void DeviceStatusReport();
  void UnknownFinal(uint8_t byte);
  void Store();
  void StoreNumber(int16_t& number, bool& digit_seen);
  int StoredCount() const;

  // AVATAR actions (avatar_commands.cpp): those with arguments read them from
  // state_.avatar_arguments.
  void SetAttributeCommand();
  void BlinkCommand();
  void CursorUpCommand();
  void CursorDownCommand();
  void CursorLeftCommand();
  void CursorRightCommand();
  void ClearToEndOfLineCommand();
  void LocateCommand();
  void InsertModeCommand();
  void ScrollAreaUpCommand();
  void ScrollAreaDownCommand();
  void ClearAreaCommand();
  void InitialiseAreaCommand();
  void DeleteCharacterCommand();
  void RepeatCharacterCommand();
  void PatternLengthCommand();
  void PatternBytesCommand();
  void PatternCountCommand();
  void ScrollAreaCommand(platform::ScrollDirection direction);
  uint8_t Argument(int number) const;
  // The AVATAR command table: the row of the byte after ^V (a negative byte for the
  // emulator's own steps), or the row of the step whose arguments were collected.
  static std::span<const AvatarRow> AvatarCommands();
  static const AvatarRow* AvatarRowOfByte(uint8_t byte);
  static const AvatarRow* AvatarRowOfStep(AvatarCommand step);

  platform::LocalScreen& screen_;
  EmulatorState state_;
  int window_bottom_setting_ = 23;
  // The window lies on the screen, so a run of text can be written a row at a time.
  bool window_on_screen_ = true;
  // True while RepeatPattern feeds its pattern: a pattern repeat that the fed bytes
  // themselves complete is dropped, so a pattern cannot feed itself for ever.
  bool feeding_pattern_ = false;
};

}  // namespace hgp::doorkit
