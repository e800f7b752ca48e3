#include "doorkit/control/kit_clock.hpp"

#include <algorithm>
#include <climits>

#include "platform/pc/clock.hpp"

namespace hgp::doorkit {

int32_t KitSeconds(uint32_t ticks) {
  return static_cast<int32_t>(ticks / kTicksPerKitSecond);
}

int32_t KitSecondsSince(int32_t start, int32_t now) {
  const int32_t seconds = now - start;
  return seconds < 0 ? seconds + kKitSecondsPerDay : seconds;
}

uint32_t TicksSince(uint32_t start, uint32_t now) {
  return (now + platform::kTicksPerDay - start) % platform::kTicksPerDay;
}

int TicksOfPause(int seconds) {
  return static_cast<int>(static_cast<uint32_t>(std::max(seconds, 0)) * 182u / 10u);
}

void KitClock::Start(int32_t minutes, uint32_t now) {
  const int64_t limit = int64_t{minutes} * 60;
  time_limit_ = static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN, INT32_MAX));
  call_start_ = KitSeconds(now) - 1;
}

int32_t KitClock::RemainingSeconds(uint32_t now) const {
  const int32_t elapsed = KitSecondsSince(call_start_, KitSeconds(now));
  const int64_t remaining = int64_t{time_limit_} + given_seconds_ - elapsed;
  return static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX));
}

void KitClock::TakeMinute() {
  given_seconds_ -= 60;
}

void KitClock::GiveMinute() {
  given_seconds_ += 60;
  if (call_start_ + given_seconds_ > 60) time_warned_ = false;
}

bool KitClock::WarningDue(int32_t remaining, int warning_seconds) const {
  return warning_seconds > remaining && !time_warned_ && warning_seconds > 0;
}

// The kit counts time in its seconds: the time field, the time limit, the warnings and
// the inactivity timer change only when that count moves on, and each of them at a
// second that can be worked out ahead. So an idle door can sleep until the first second
// in which something can change, about once a minute (the time field's minutes), and miss
// nothing.
int32_t KitClock::SecondsUntilChange(uint32_t now, int warning_seconds) const {
  const int32_t remaining = RemainingSeconds(now);
  if (remaining <= 0) return 1;
  // The time field shows remaining / 60 + 1: it changes when remaining falls below the
  // minute it is in. The time is up at 0 left.
  int64_t seconds = std::min<int64_t>(remaining % 60 + 1, remaining);
  if (warning_seconds > 0 && !time_warned_) {
    // The warning comes in the first second with less than `warning_seconds` left.
    seconds =
        std::min<int64_t>(seconds, std::max<int64_t>(int64_t{remaining} - warning_seconds + 1, 1));
  }
  return static_cast<int32_t>(seconds);
}

int KitClock::TicksUntilSeconds(uint32_t now, int64_t seconds, int32_t mark) const {
  const int64_t second = KitSeconds(now);
  int64_t target = std::min<int64_t>((second + std::max<int64_t>(seconds, 1)) * kTicksPerKitSecond,
                                     platform::kTicksPerDay);
  // The seconds from a start count through midnight with a day added, until the count
  // comes round to the start itself: there they start from 0 again.
  for (const int32_t start : {mark, call_start_}) {
    if (start > second) target = std::min<int64_t>(target, int64_t{start} * kTicksPerKitSecond);
  }
  return static_cast<int>(target - now);
}

InactivityCount::InactivityCount(uint32_t now, int limit)
    : start_(KitSeconds(now)), limit_(limit) {}

int32_t InactivityCount::IdleSeconds(uint32_t now) const {
  return KitSecondsSince(start_, KitSeconds(now));
}

int64_t InactivityCount::SecondsUntilChange(uint32_t now) const {
  const int64_t idle = IdleSeconds(now);
  const int64_t timeout = int64_t{limit_} + 1 - idle;
  if (warned_) return timeout;
  return std::min(timeout, int64_t{limit_} - (kWarningSeconds - 1) - idle);
}

}  // namespace hgp::doorkit
