// An idle door sleeps for as long as nothing can change, and still does everything at the
// tick the rules say: the time field shows, at every tick of the call, the minutes the
// rules give for that tick, and the time warning, the time limit, the inactivity warning
// and the inactivity timeout each come at the first tick at which the rules have them due.
// The rules are worked out here tick by tick, apart from the kit: the kit's seconds are
// the tick count divided by 18, a day of them is 87391, and a count that goes negative
// has passed midnight.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/control/door_kit.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using testing::CallHarness;
using testing::TicksAt;

constexpr int32_t kKitSecondsPerDay = 87391;

enum class Prompt { kWaitKey, kPollKey };

struct ScheduleCase {
  const char* what;
  uint32_t start_ticks;
  int minutes;
  int warning_seconds;   // DoorSettings 13; 0 for none
  int inactivity_limit;  // DoorSettings 3, for the key wait
  bool show_minutes;     // DoorSettings 9
  Prompt prompt;
};

// The rules of the call clock and the key wait, for a call that began at `start_ticks`
// and has waited for a key from then on.
struct Rules {
  uint32_t start_ticks;
  int32_t time_limit;
  bool show_minutes;

  uint32_t TickAt(uint64_t waited) const {
    return static_cast<uint32_t>((start_ticks + waited) % platform::kTicksPerDay);
  }
  int32_t Seconds(uint64_t waited) const { return static_cast<int32_t>(TickAt(waited) / 18); }
  int32_t Remaining(uint64_t waited) const {
    int32_t elapsed = Seconds(waited) - (Seconds(0) - 1);
    if (elapsed < 0) elapsed += kKitSecondsPerDay;
    return time_limit - elapsed;
  }
  int32_t Idle(uint64_t waited) const {
    int32_t now = Seconds(waited);
    if (now - Seconds(0) < 0) now += kKitSecondsPerDay;
    return now - Seconds(0);
  }
  std::string Field(uint64_t waited) const {
    if (!show_minutes) return " Paused   ";
    const int32_t minutes = Remaining(waited) / 60 + 1;
    return (minutes >= 0 ? " " : "") + std::to_string(minutes) + " min. ";
  }
  // The first tick at which `due` holds, if it comes within `horizon` ticks.
  template <class Due>
  std::optional<uint64_t> First(Due due, uint64_t horizon) const {
    for (uint64_t waited = 0; waited <= horizon; ++waited) {
      if (due(waited)) return waited;
    }
    return std::nullopt;
  }
};

// One wait of the door: when it began, and the time field as the sysop saw it then.
struct Sleep {
  uint64_t from;
  std::string field;
};

const ScheduleCase kCases[] = {
    {"the time limit at a key wait", TicksAt(14, 0, 0), 5, 120, 999, true, Prompt::kWaitKey},
    {"the time limit at a polling prompt", TicksAt(10, 0, 7) + 5, 3, 120, 999, true,
     Prompt::kPollKey},
    {"the inactivity timeout across midnight", TicksAt(23, 58, 30), 9, 120, 200, true,
     Prompt::kWaitKey},
    {"the time limit across midnight", TicksAt(23, 59, 10) + 11, 2, 120, 999, true,
     Prompt::kPollKey},
    {"a call begun in midnight's first second", 5, 2, 60, 999, true, Prompt::kWaitKey},
    {"a call begun at the day's last tick", platform::kTicksPerDay - 1, 2, 0, 999, true,
     Prompt::kWaitKey},
    {"no warning, a unit's last tick", TicksAt(8, 30, 0) + 17, 2, 0, 999, true, Prompt::kPollKey},
    {"an odd warning", TicksAt(9, 0, 0) + 3, 3, 97, 999, true, Prompt::kPollKey},
    {"the inactivity warning and timeout", TicksAt(12, 0, 0), 30, 120, 100, true, Prompt::kWaitKey},
    {"the field paused", TicksAt(16, 0, 0) + 9, 2, 120, 999, false, Prompt::kWaitKey},
};

TEST(IdleSchedule, EverythingComesAtTheTickTheRulesSay) {
  for (const ScheduleCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CallHarness::Options options;
    options.start_ticks = c.start_ticks;
    options.minutes_left = std::to_string(c.minutes);
    CallHarness call(options);
    call.tune_tables = [&c](DoorMessages&, DoorSettings& settings) {
      settings[setting::kWarningSeconds] = static_cast<int16_t>(c.warning_seconds);
      settings[setting::kInactivityLimit] = static_cast<int16_t>(c.inactivity_limit);
      settings[setting::kShowMinutes] = c.show_minutes ? 1 : 0;
    };
    std::vector<Sleep> sleeps;
    call.on_wait = [&](int) {
      sleeps.push_back({call.waited_ticks(), call.screen().RowText(25).substr(71, 9)});
    };
    const ExitReason reason = call.RunKit([&c](DoorKit& kit) {
      for (;;) {
        if (c.prompt == Prompt::kWaitKey) {
          kit.ReadKey();
        } else {
          kit.PollKey();
        }
      }
    });

    const Rules rules{c.start_ticks, c.minutes * 60, c.show_minutes};
    const uint64_t horizon = call.waited_ticks();
    const auto limit_at = rules.First([&](uint64_t w) { return rules.Remaining(w) <= 0; }, horizon);
    std::optional<uint64_t> timeout_at, inactivity_warning_at;
    if (c.prompt == Prompt::kWaitKey) {
      timeout_at =
          rules.First([&](uint64_t w) { return rules.Idle(w) > c.inactivity_limit; }, horizon);
      inactivity_warning_at =
          rules.First([&](uint64_t w) { return rules.Idle(w) > c.inactivity_limit - 30; }, horizon);
    }
    // The call ends at whichever comes first; nothing after it is done.
    const bool timed_out = timeout_at && (!limit_at || *timeout_at < *limit_at);
    const uint64_t end = timed_out ? *timeout_at : limit_at.value_or(horizon);
    EXPECT_EQ(reason, timed_out ? ExitReason::kInactivity : ExitReason::kTimeLimit);
    const auto sent_at = [&](const char* text) { return call.WaitedTicksWhenSent(text); };
    const auto expected_at = [&](std::optional<uint64_t> due) -> int64_t {
      return due && *due <= end ? static_cast<int64_t>(*due) : -1;
    };
    EXPECT_EQ(sent_at("Time Limit Exceeded"), timed_out ? -1 : expected_at(limit_at));
    EXPECT_EQ(sent_at("User inactivity timeout, Hanging Up"), expected_at(timeout_at));
    EXPECT_EQ(sent_at("User inactivity timeout in 30 seconds"), expected_at(inactivity_warning_at));
    const auto warning_at =
        c.warning_seconds > 0
            ? rules.First([&](uint64_t w) { return c.warning_seconds > rules.Remaining(w); },
                          horizon)
            : std::nullopt;
    EXPECT_EQ(sent_at("Less than 2 minutes remaining"), expected_at(warning_at));

    // Between one wait's start and the next, the field stays as the door left it: at
    // every tick of the call it must be what the rules show for that tick.
    ASSERT_FALSE(sleeps.empty());
    for (size_t i = 0; i < sleeps.size() && sleeps[i].from < end; ++i) {
      const uint64_t until = i + 1 < sleeps.size() ? std::min(sleeps[i + 1].from, end) : end;
      for (uint64_t tick = sleeps[i].from; tick < until; ++tick) {
        // The field's nine columns, 72 to 80, show what fits of it.
        const std::string field = rules.Field(tick).substr(0, 9);
        if (sleeps[i].field.substr(0, field.size()) != field) {
          ADD_FAILURE() << "at tick " << tick << " the field shows \"" << sleeps[i].field
                        << "\", the rules \"" << field << "\"";
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hgp::doorkit
