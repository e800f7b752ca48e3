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

// The entries the kit gives a meaning to, by number.
namespace message {
inline constexpr int kChatBegins = 1, kChatLocalNotice = 2, kChatGreeting = 3;
inline constexpr int kChatSysopTypes = 4, kChatCallerTypes = 5, kChatEnds = 6;
inline constexpr int kInactivityWarning = 7, kInactivityTimeout = 8;
inline constexpr int kHangingUp = 14, kNoCarrier = 15, kReturningToBbs = 17;
inline constexpr int kTimeExceededField = 18, kTimeLimitExceeded = 19;
inline constexpr int kBanner = 24, kPausedField = 25;
inline constexpr int kShellNotice = 26, kShellLocalNotice = 27, kShellReturned = 28;
inline constexpr int kTimeWarning = 29;
inline constexpr int kCallerName = 30, kLocation = 31, kSpeed = 32, kPort = 33;
inline constexpr int kEmulation = 34, kMinutesLeft = 35, kLocalModeField = 36;
inline constexpr int kMinutesSuffix = 37;
}  // namespace message

namespace setting {
inline constexpr int kHangUpTicks = 1, kInactivityLimit = 3, kCarrierLossTicks = 4;
inline constexpr int kWindowBottom = 6, kWatchCarrier = 7, kStatusColour = 8;
inline constexpr int kShowMinutes = 9, kShellRow = 11, kSysopMayLeave = 12;
inline constexpr int kWarningSeconds = 13, kSysopTimeKeys = 14, kChatActive = 16;
inline constexpr int kStatusAreaShown = 17, kSpeedColumn = 18, kAvatar = 19;
inline constexpr int kReleaseTimeSlice = 20;
}  // namespace setting

}  // namespace hgp::doorkit
