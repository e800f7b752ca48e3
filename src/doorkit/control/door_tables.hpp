// The two tables through which the main program tells the kit everything about the
// call and how to behave: 37 texts and 20 signed 16-bit numbers, both counted from 1.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

namespace hgp::doorkit {

template <typename Entry, int kCount>
class NumberedTable {
 public:
  static constexpr int kSize = kCount;
  Entry& operator[](int index) {
    assert(index >= 1 && index <= kCount);
    return entries_[static_cast<size_t>(index - 1)];
  }
  const Entry& operator[](int index) const {
    assert(index >= 1 && index <= kCount);
    return entries_[static_cast<size_t>(index - 1)];
  }

 private:
  std::array<Entry, kCount> entries_{};
};

using DoorMessages = NumberedTable<std::string, 37>;
using DoorSettings = NumberedTable<int16_t, 20>;

// Every entry by name, in the tables' order. Those marked "not read" mean nothing to any
// operation of the kit; the door still supplies them, so the tables stay whole.
namespace message {
inline constexpr int kChatBegins = 1;          // sent as a line when chat begins
inline constexpr int kChatLocalNotice = 2;     // on the local screen only, as chat begins
inline constexpr int kChatGreeting = 3;        // sent as a line when chat begins
inline constexpr int kChatSysopTypes = 4;      // sent when the sysop takes the keyboard
inline constexpr int kChatCallerTypes = 5;     // sent when the caller takes it back
inline constexpr int kChatEnds = 6;            // sent as a line when chat ends
inline constexpr int kInactivityWarning = 7;   // 30 seconds before the inactivity limit
inline constexpr int kInactivityTimeout = 8;   // at the inactivity limit
inline constexpr int kErrorPrefix = 9;         // not read
inline constexpr int kStopOrPauseHelp = 10;    // not read
inline constexpr int kPauseHelp = 11;          // not read
inline constexpr int kPauseKey = 12;           // not read
inline constexpr int kStopKey = 13;            // not read
inline constexpr int kHangingUp = 14;          // status notice while hanging up
inline constexpr int kNoCarrier = 15;          // status notice when the carrier is lost
inline constexpr int kDataFileNotFound = 16;   // not read
inline constexpr int kReturningToBbs = 17;     // status notice when leaving the door
inline constexpr int kTimeExceededField = 18;  // the status area's time field, time run out
inline constexpr int kTimeLimitExceeded = 19;  // sent as a line when time runs out
inline constexpr int kMorePrompt = 20;         // not read
inline constexpr int kYesKey = 21;             // not read
inline constexpr int kNoKey = 22;              // not read
inline constexpr int kMorePromptErase = 23;    // not read
inline constexpr int kBanner = 24;             // the banner row of the status area
inline constexpr int kPausedField = 25;        // the time field when minutes are not shown
inline constexpr int kShellNotice = 26;        // sent as the sysop's shell starts
inline constexpr int kShellLocalNotice = 27;   // on the local screen only, before the shell
inline constexpr int kShellReturned = 28;      // sent when the shell ends
inline constexpr int kTimeWarning = 29;        // the one warning of time running out
inline constexpr int kCallerName = 30;         // the status area's caller
inline constexpr int kLocation = 31;           // not read
inline constexpr int kSpeed = 32;              // the status area's speed field
inline constexpr int kPort = 33;               // read as ComPort
inline constexpr int kEmulation = 34;          // read as Emulation
inline constexpr int kMinutesLeft = 35;        // read as the time limit
inline constexpr int kLocalModeField = 36;     // the speed field of a local call
inline constexpr int kMinutesSuffix = 37;      // after the minutes left in the status area
}  // namespace message

namespace setting {
inline constexpr int kHangUpTicks = 1;        // ticks DTR is held low to hang up
inline constexpr int kUnused2 = 2;            // not read
inline constexpr int kInactivityLimit = 3;    // seconds without a key before hanging up
inline constexpr int kCarrierLossTicks = 4;   // ticks between the carrier notice and leaving
inline constexpr int kUnused5 = 5;            // not read
inline constexpr int kWindowBottom = 6;       // last row of the text window
inline constexpr int kWatchCarrier = 7;       // 1: the carrier is watched
inline constexpr int kStatusColour = 8;       // the status area's attribute
inline constexpr int kShowMinutes = 9;        // 1: the time field shows the minutes left
inline constexpr int kUnused10 = 10;          // not read
inline constexpr int kShellRow = 11;          // the local row the sysop's shell starts on
inline constexpr int kSysopMayLeave = 12;     // 1: Alt-R and Alt-X leave the door
inline constexpr int kWarningSeconds = 13;    // the time warning this many seconds before
inline constexpr int kSysopTimeKeys = 14;     // 1: the sysop may take or give minutes
inline constexpr int kUnused15 = 15;          // not read
inline constexpr int kChatActive = 16;        // set by the kit for the length of a chat
inline constexpr int kStatusAreaShown = 17;   // non-zero: the status area is drawn
inline constexpr int kSpeedColumn = 18;       // column of the speed field on row 25
inline constexpr int kAvatar = 19;            // non-zero: the emulator reads AVATAR codes
inline constexpr int kReleaseTimeSlice = 20;  // 1: waits give up the time slice
}  // namespace setting

}  // namespace hgp::doorkit
