// The kit's clock as arithmetic on the BIOS tick count and nothing else: ticks to the
// kit's seconds (the count divided by 18), the midnight at which both counts go back to
// 0, the call's time limit with the sysop's gifts of time, the one time warning, the
// inactivity count of a key wait, and how long a wait may sleep before any of them can
// change. Pure: whoever asks says what the tick count is, so every rule is tested with
// ticks in and answers out, without waiting.
#pragma once

#include <cstdint>

namespace hgp::doorkit {

// The ticks of one of the kit's seconds.
inline constexpr int32_t kTicksPerKitSecond = 18;
// A day of BIOS ticks divided by 18: what the kit adds to a count of its seconds that
// went negative because midnight passed. (The seconds themselves run from 0 to 87391.)
inline constexpr int32_t kKitSecondsPerDay = 87391;

// The kit's seconds at tick `ticks`.
int32_t KitSeconds(uint32_t ticks);
// Kit seconds from `start` to `now`, a day added when midnight came between them.
int32_t KitSecondsSince(int32_t start, int32_t now);
// Ticks from `start` to `now` on the BIOS counter, which goes back to 0 at midnight.
uint32_t TicksSince(uint32_t start, uint32_t now);
// The ticks of a pause of `seconds` real seconds (18.2 ticks a second); none below 0.
int TicksOfPause(int seconds);

// The call's clock: its start, its time limit, the sysop's gifts and the time warning.
class KitClock {
 public:
  // Starts the call at tick `now` with `minutes` to stay. The start mark is one second
  // back, so the first look already counts one second used.
  void Start(int32_t minutes, uint32_t now);

  int32_t time_limit() const { return time_limit_; }
  // The start mark, in kit seconds: also where a wait's count of seconds wraps.
  int32_t call_start() const { return call_start_; }

  // Seconds left at tick `now`: the limit and the gifts less the seconds since the start.
  int32_t RemainingSeconds(uint32_t now) const;

  // The sysop's time keys: a minute less, a minute more. The gifts are kept apart from
  // the start mark: moved with it, more minutes than have passed would make the seconds
  // since the start negative, and that would read as a midnight.
  void TakeMinute();
  // A minute more also arms the warning again, unless the start mark as the gifts move
  // it is not above 60.
  void GiveMinute();

  // The time warning is due at `remaining` seconds left when `warning_seconds`
  // (DoorSettings 13, 0 or less for never) is more than that and it has not been given.
  bool WarningDue(int32_t remaining, int warning_seconds) const;
  void NoteWarningGiven() { time_warned_ = true; }
  bool time_warned() const { return time_warned_; }

  // The kit seconds from tick `now` to the first in which the call clock can show or do
  // anything new: the time field's next minute, the time warning, the time limit. At
  // least 1.
  int32_t SecondsUntilChange(uint32_t now, int warning_seconds) const;
  // Ticks from tick `now` until the kit's seconds have moved on `seconds` times (at least
  // once), but no further than midnight or than the second `mark` (a start from which a
  // wait counts its seconds) or the call's start, where the kit's differences wrap and
  // are looked at again.
  int TicksUntilSeconds(uint32_t now, int64_t seconds, int32_t mark) const;

 private:
  int32_t time_limit_ = 0;
  int32_t call_start_ = 0;
  int64_t given_seconds_ = 0;
  bool time_warned_ = false;
};

// The inactivity count of one key wait: the seconds since the wait began, its warning 30
// seconds before `limit` (DoorSettings 3), given once, and the timeout past the limit.
class InactivityCount {
 public:
  static constexpr int kWarningSeconds = 30;
  InactivityCount(uint32_t now, int limit);

  // The wait's start, in kit seconds.
  int32_t start() const { return start_; }
  // Seconds without a key at tick `now`.
  int32_t IdleSeconds(uint32_t now) const;
  bool WarningDue(int32_t idle) const { return idle > limit_ - kWarningSeconds && !warned_; }
  void NoteWarningGiven() { warned_ = true; }
  bool TimedOut(int32_t idle) const { return idle > limit_; }
  // The kit seconds from tick `now` to the warning or the timeout, whichever is next.
  int64_t SecondsUntilChange(uint32_t now) const;

 private:
  int32_t start_;
  int limit_;
  bool warned_ = false;
};

}  // namespace hgp::doorkit
