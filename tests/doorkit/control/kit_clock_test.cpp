// The kit's clock on its own: ticks in, answers out. The kit's seconds are units of 18
// ticks; a count of them that goes negative has passed midnight and gets 87391 added; the
// BIOS counter itself goes back to 0 after 1,573,039.
#include "doorkit/control/kit_clock.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/pc/clock.hpp"

namespace hgp::doorkit {
namespace {

constexpr uint32_t kDay = platform::kTicksPerDay;
// The first tick of the kit's second `second`.
constexpr uint32_t AtSecond(int32_t second) {
  return static_cast<uint32_t>(second) * 18;
}

struct CountCase {
  const char* what;
  uint32_t from, to;  // ticks
  uint32_t ticks;
  int32_t seconds;
};

TEST(KitClockTest, CountsTicksAndSecondsThroughMidnight) {
  // clang-format off
  const CountCase cases[] = {
      {"the same tick",                       1000,      1000,  0,     0},
      {"within one second",                   AtSecond(7), AtSecond(7) + 17, 17, 0},
      {"a second's last tick to the next",    AtSecond(7) + 17, AtSecond(8), 1, 1},
      // The day's seconds run from 0 to 87391, and a wrap adds 87391: the last and the
      // first count as one.
      {"the day's last tick to midnight",     kDay - 1,  0,     1,     0},
      {"ten seconds across midnight",         kDay - 90, 90,    180,   10},
      {"from the day's last second",          AtSecond(87391), AtSecond(1), 20, 1},
  };
  // clang-format on
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TicksSince(c.from, c.to), c.ticks);
    EXPECT_EQ(KitSecondsSince(KitSeconds(c.from), KitSeconds(c.to)), c.seconds);
  }
  EXPECT_EQ(KitSeconds(kDay - 1), 87391);  // the kit's day has one second more than 87391
}

struct RemainingCase {
  const char* what;
  uint32_t start;  // ticks when the call began
  int32_t minutes;
  int gifts;     // Alt-equals, or below 0 Alt-minus, this many times at the start
  uint32_t now;  // ticks
  int32_t remaining;
};

TEST(KitClockTest, RemainingSeconds) {
  constexpr uint32_t kAfternoon = AtSecond(50000);
  // clang-format off
  const RemainingCase cases[] = {
      {"at the start one second is used",  kAfternoon,      30, 0,  kAfternoon,            1799},
      {"the same second's last tick",      kAfternoon,      30, 0,  kAfternoon + 17,       1799},
      {"the next second",                  kAfternoon,      30, 0,  kAfternoon + 18,       1798},
      {"whole seconds, not ticks, count",  kAfternoon + 17, 30, 0,  kAfternoon + 18,       1798},
      {"ten minutes in",                   kAfternoon,      30, 0,  kAfternoon + 18 * 600, 1199},
      {"across midnight",                  kDay - 180,      30, 0,  AtSecond(5),           1784},
      {"begun at the day's last tick",     kDay - 1,        30, 0,  0,                     1799},
      {"a minute given",                   kAfternoon,      30, 1,  kAfternoon + 18,       1858},
      {"more given than has passed",       kAfternoon,      30, 10, kAfternoon + 18,       2398},
      {"given just before midnight",       kDay - 18,       30, 2,  AtSecond(3),           1915},
      {"a minute taken",                   kAfternoon,      30, -1, kAfternoon + 18,       1738},
      {"no minutes",                       kAfternoon,      0,  0,  kAfternoon,            -1},
      {"minutes below zero",               kAfternoon,      -5, 0,  kAfternoon,            -301},
      {"the longest call the kit allows",  kAfternoon,      10'000'000, 0, kAfternoon, 599'999'999},
      {"a limit held to 32 bits",          kAfternoon,      INT32_MAX, 0, kAfternoon, INT32_MAX - 1},
  };
  // clang-format on
  for (const RemainingCase& c : cases) {
    SCOPED_TRACE(c.what);
    KitClock clock;
    clock.Start(c.minutes, c.start);
    for (int gift = 0; gift < c.gifts; ++gift) clock.GiveMinute();
    for (int taken = 0; taken < -c.gifts; ++taken) clock.TakeMinute();
    EXPECT_EQ(clock.RemainingSeconds(c.now), c.remaining);
  }
}

struct WarningCase {
  int warning_seconds;  // DoorSettings 13
  int32_t remaining;
  bool warned;
  bool due;
};

TEST(KitClockTest, TheWarningIsDueOnceBelowItsSeconds) {
  // clang-format off
  const WarningCase cases[] = {
      {120, 121, false, false},
      {120, 120, false, false},  // not less than 120 left
      {120, 119, false, true},
      {120, 119, true,  false},  // once only
      {120, 0,   false, true},
      {97,  96,  false, true},
      {0,   -5,  false, false},  // 0 or less: never
      {-1,  -5,  false, false},
  };
  // clang-format on
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.warning_seconds) + " and " + std::to_string(c.remaining) +
                 (c.warned ? " left, warned" : " left"));
    KitClock clock;
    clock.Start(30, AtSecond(50000));
    if (c.warned) clock.NoteWarningGiven();
    EXPECT_EQ(clock.WarningDue(c.remaining, c.warning_seconds), c.due);
  }
}

struct ArmCase {
  const char* what;
  uint32_t start;  // ticks; the start mark is the second before
  int gifts;       // Alt-equals, or below 0 Alt-minus
  bool warned_after;
};

// Alt-equals arms the warning again when the start mark, moved on by the gifts, is above
// 60; only a call begun in the first minute after midnight can have one that is not.
TEST(KitClockTest, AGiftArmsTheWarningAgainWhenTheMovedStartIsAbove60) {
  // clang-format off
  const ArmCase cases[] = {
      {"an afternoon's call",               AtSecond(50000), 1,  false},
      {"begun at midnight, one gift",       0,               1,  true},   // -1 + 60
      {"begun at midnight, two gifts",      0,               2,  false},  // -1 + 120
      {"begun at second 2, one gift",       AtSecond(2),     1,  false},  // 1 + 60
      {"begun at second 1, one gift",       AtSecond(1),     1,  true},   // 0 + 60
      {"a minute taken",                    AtSecond(50000), -1, true},
  };
  // clang-format on
  for (const ArmCase& c : cases) {
    SCOPED_TRACE(c.what);
    KitClock clock;
    clock.Start(30, c.start);
    clock.NoteWarningGiven();
    for (int gift = 0; gift < c.gifts; ++gift) clock.GiveMinute();
    for (int taken = 0; taken < -c.gifts; ++taken) clock.TakeMinute();
    EXPECT_EQ(clock.time_warned(), c.warned_after);
  }
}

// What the sysop's time field shows for `remaining` seconds left.
std::string Field(int32_t remaining) {
  return std::to_string(remaining / 60 + 1);
}

// How long an idle door may sleep: nothing the clock shows or does changes before the
// answer, and something does at it. Worked out here second by second from the rules:
// the field shows remaining / 60 + 1, the warning is due below its seconds, the time is
// up at 0 left.
TEST(KitClockTest, NothingChangesBeforeTheSecondsUntilChangeAndSomethingDoesThen) {
  constexpr uint32_t kStart = AtSecond(50000);
  for (const int warning_seconds : {0, 97, 120}) {
    for (const bool warned : {false, true}) {
      KitClock clock;
      clock.Start(7, kStart);  // 419 seconds left at the start
      if (warned) clock.NoteWarningGiven();
      for (int32_t passed = 0; passed <= 425; ++passed) {
        const uint32_t now = kStart + AtSecond(passed) + static_cast<uint32_t>(passed % 18);
        const int32_t remaining = clock.RemainingSeconds(now);
        const int32_t answer = clock.SecondsUntilChange(now, warning_seconds);
        SCOPED_TRACE("warning " + std::to_string(warning_seconds) + (warned ? ", given" : "") +
                     ", " + std::to_string(remaining) + " left");
        // Time up, or the warning due: something to do at once.
        if (remaining <= 0 || clock.WarningDue(remaining, warning_seconds)) {
          EXPECT_EQ(answer, 1);
          continue;
        }
        const auto changed = [&](int32_t later) {
          return later <= 0 || Field(later) != Field(remaining) ||
                 clock.WarningDue(later, warning_seconds);
        };
        ASSERT_GE(answer, 1);
        for (int32_t ahead = 1; ahead < answer; ++ahead) {
          ASSERT_FALSE(changed(remaining - ahead)) << ahead << " seconds on";
        }
        EXPECT_TRUE(changed(remaining - answer)) << answer << " seconds on";
        // The same as it reads the clock: the answer counts from `now`.
        EXPECT_EQ(clock.RemainingSeconds(now + AtSecond(answer)), remaining - answer);
      }
    }
  }
}

struct SleepCase {
  const char* what;
  uint32_t call_began;  // ticks
  uint32_t now;         // ticks
  int64_t seconds;
  int32_t mark;  // a wait's start, in the kit's seconds
  int ticks;
};

TEST(KitClockTest, TicksUntilSecondsStopAtMidnightAndAtAStartComeRound) {
  constexpr uint32_t kAfternoon = AtSecond(50000);
  // clang-format off
  const SleepCase cases[] = {
      {"to the next second",           kAfternoon, kAfternoon + 5,  1,  50000, 13},
      {"a minute of seconds",          kAfternoon, kAfternoon,      60, 50000, 1080},
      {"none asked is still one",      kAfternoon, kAfternoon + 17, 0,  50000, 1},
      {"no further than midnight",     kAfternoon, kDay - 10,       60, 50000, 10},
      {"the day's last second",        kAfternoon, kDay - 2,        1,  50000, 2},
      // After midnight a start from the day before comes round again: the seconds counted
      // from it wrap there, and are looked at then.
      {"the call's start come round",  AtSecond(87000), AtSecond(10), 1'000'000, 10, 86999 * 18 - 180},
      {"a wait's start come round",    AtSecond(5000),  AtSecond(6000), 1'000'000, 72000, (72000 - 6000) * 18},
      {"a start already passed today", AtSecond(100),   AtSecond(200), 10,   150, 180},
  };
  // clang-format on
  for (const SleepCase& c : cases) {
    SCOPED_TRACE(c.what);
    KitClock clock;
    clock.Start(30, c.call_began);
    EXPECT_EQ(clock.TicksUntilSeconds(c.now, c.seconds, c.mark), c.ticks);
  }
}

struct IdleCase {
  const char* what;
  int limit;       // DoorSettings 3
  uint32_t start;  // ticks when the wait began
  uint32_t now;    // ticks
  bool warned;     // the warning already given in this wait
  int32_t idle;
  bool warning_due;
  bool timed_out;
  int64_t until_change;
};

TEST(InactivityCountTest, WarnsAt970AndTimesOutAt1000OfA999Limit) {
  constexpr uint32_t kNoon = AtSecond(40000);
  // clang-format off
  const IdleCase cases[] = {
      {"at the start",            999, kNoon,      kNoon,                      false, 0,    false, false, 970},
      {"969 seconds",             999, kNoon,      kNoon + AtSecond(969),      false, 969,  false, false, 1},
      {"970 seconds",             999, kNoon,      kNoon + AtSecond(970),      false, 970,  true,  false, 0},
      {"970 seconds, warned",     999, kNoon,      kNoon + AtSecond(970),      true,  970,  false, false, 30},
      {"999 seconds, warned",     999, kNoon,      kNoon + AtSecond(999),      true,  999,  false, false, 1},
      {"1000 seconds, warned",    999, kNoon,      kNoon + AtSecond(1000),     true,  1000, false, true,  0},
      {"1000 seconds at once",    999, kNoon,      kNoon + AtSecond(1000),     false, 1000, true,  true,  -30},
      {"970 counted a tick early", 999, kNoon + 17, kNoon + AtSecond(970) + 16, false, 970,  true,  false, 0},
      {"across midnight",         200, kDay - 90,  AtSecond(10),               false, 15,   false, false, 156},
      {"a limit below 30",        20,  kNoon,      kNoon,                      false, 0,    true,  false, -9},
  };
  // clang-format on
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.what);
    InactivityCount count(c.start, c.limit);
    if (c.warned) count.NoteWarningGiven();
    EXPECT_EQ(count.start(), KitSeconds(c.start));
    const int32_t idle = count.IdleSeconds(c.now);
    EXPECT_EQ(idle, c.idle);
    EXPECT_EQ(count.WarningDue(idle), c.warning_due);
    EXPECT_EQ(count.TimedOut(idle), c.timed_out);
    EXPECT_EQ(count.SecondsUntilChange(c.now), c.until_change);
  }
}

}  // namespace
}  // namespace hgp::doorkit
