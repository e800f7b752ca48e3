// The call clock, the time limit and every way a call ends: what the caller gets, what
// the sysop's status row shows, DTR, and the line given back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/os/signals.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using hgp::testing::AltKey;
using hgp::testing::CallHarness;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace scan = platform::scan;

// True when `wanted` appear in `rows` in this order (other rows may come between).
bool InOrder(const std::vector<std::string>& rows, const std::vector<std::string>& wanted) {
  // Greedy match of a subsequence: one row moves `next` on by one at most, so a notice wanted
  // twice needs two rows. With an empty `wanted` the answer is true.
  size_t next = 0;
  for (const std::string& row : rows) {
    if (next < wanted.size() && row == wanted[next]) ++next;
  }
  return next == wanted.size();
}

void NoWarning(DoorMessages&, DoorSettings& settings) {
  settings[setting::kWarningSeconds] = 0;
}

struct FieldCase {
  int32_t remaining;
  std::string field;
};

// The field is whole minutes plus one, not a plain ceiling: 59 / 60 + 1 = 1, but 60 / 60 + 1 = 2.
// The cases 60 and 59 hold that edge in place.
TEST(CallClockTest, TheTimeFieldShowsMinutesRoundedUp) {
  for (const FieldCase& c : {FieldCase{61, " 2 min. "}, FieldCase{60, " 2 min. "},
                             FieldCase{59, " 1 min. "}, FieldCase{1, " 1 min. "}}) {
    CallHarness::Options options;
    options.minutes_left = "2";
    CallHarness call(options);
    call.tune_tables = NoWarning;
    std::string field;
    // The two-minute call starts above 61 seconds, so the loop can step the clock down one second
    // at a time until it reaches the case's value. CallClock then draws the field, read at offset
    // 71 of row 25.
    call.RunKit([&](DoorKit& kit) {
      while (kit.RemainingSeconds() > c.remaining) call.Advance(1);
      kit.CallClock();
      field = call.screen().RowText(25).substr(71, 8);
    });
    EXPECT_EQ(field, c.field) << c.remaining;
  }
}

TEST(CallClockTest, WithoutTheMinutesTheFieldSaysPausedButTheLimitStillRuns) {
  CallHarness::Options options;
  options.minutes_left = "1";
  CallHarness call(options);
  call.tune_tables = [](DoorMessages&, DoorSettings& settings) {
    settings[setting::kShowMinutes] = 0;
  };
  std::string field;
  ExitReason reason = call.RunKit([&](DoorKit& kit) {
    field = call.screen().RowText(25).substr(71, 9);
    // The loop has no exit. RunKit comes back because the kit ends the call from inside PollKey,
    // and the test would hang if a paused field also stopped the limit.
    for (;;) kit.PollKey();
  });
  EXPECT_EQ(field, " Paused  ");
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
}

TEST(CallClockTest, TheTwoMinuteWarningComesOnceAtTheFirstRefreshBelow120) {
  CallHarness::Options options;
  options.minutes_left = "3";
  CallHarness call(options);
  std::vector<int32_t> remaining_at_warning;
  ExitReason reason = call.RunKit([&](DoorKit& kit) {
    const std::string warning = "**** Warning: Less than 2 minutes remaining this call.";
    for (;;) {
      // Marks the end of the output so that the search sees just what this one poll sent; a
      // warning is thus counted once, with the seconds that were left before that poll.
      const size_t before = call.sent().size();
      const int32_t remaining = kit.RemainingSeconds();
      kit.PollKey();
      if (call.sent().find(warning, before) != std::string::npos) {
        remaining_at_warning.push_back(remaining);
      }
    }
  });
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
  // One element checks two things: the warning came once, and it came at 119, so a refresh at
  // exactly 120 does not set it off.
  EXPECT_THAT(remaining_at_warning, ::testing::ElementsAre(119));
  EXPECT_THAT(
      call.sent(),
      HasSubstr("\a\r\n\r\n**** Warning: Less than 2 minutes remaining this call.\r\n\r\n"));
}

// The sysop's gift of time lifts the call back above two minutes: the warning is armed
// again and comes a second time when the threshold is crossed once more.
TEST(CallClockTest, AGiftOfTimeArmsTheWarningAgain) {
  CallHarness::Options options;
  options.minutes_left = "3";
  CallHarness call(options);
  const std::string warning = "**** Warning: Less than 2 minutes remaining this call.";
  // 70 seconds into 180 leaves 110, so the first warning (at 119) has already gone out when the
  // two keys add 120 and bring the time left to about 230.
  call.Idle(70).Sysop(AltKey(scan::kAltEquals)).Sysop(AltKey(scan::kAltEquals));
  ExitReason reason = call.RunKit([](DoorKit& kit) {
    for (;;) kit.ReadKey();
  });
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
  EXPECT_TRUE(call.script_done()) << "the sysop's keys were taken";
  // The second argument counts the earlier occurrences to pass over, 0 when left out, and -1 comes
  // back when there is no such occurrence.
  const int64_t first = call.WaitedTicksWhenSent(warning);
  const int64_t second = call.WaitedTicksWhenSent(warning, 1);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0) << "the warning came once only";
  EXPECT_EQ(call.WaitedTicksWhenSent(warning, 2), -1) << "and not a third time";
  // In the kit's seconds (18 ticks): the second warning the two minutes given after the
  // first, and the end of the call the last two minutes after that.
  const auto kit_seconds = [](int64_t ticks) { return static_cast<double>(ticks) / 18; };
  // The first warning comes 61 seconds in, with 119 left. After the gift of 120, 119 are left
  // again at 181 seconds, which is 120 later, and the limit follows when those 119 are used up.
  EXPECT_NEAR(kit_seconds(second - first), 120, 1.5);
  EXPECT_NEAR(kit_seconds(call.WaitedTicksWhenSent("Time Limit Exceeded") - second), 119, 1.5);
}

TEST(CallClockTest, NoMinutesLeftEndsTheCallInsideTheStart) {
  CallHarness::Options options;
  options.minutes_left = "none";
  CallHarness call(options);
  bool body_ran = false;
  ExitReason reason = call.RunKit([&](DoorKit&) { body_ran = true; });
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
  EXPECT_FALSE(body_ran);
}

TEST(CallClockTest, TheTimeLimitRunsOutAcrossMidnight) {
  CallHarness::Options options;
  options.minutes_left = "5";
  // Two of the five minutes fall before midnight and three after, so the day's tick count starts
  // again while the limit is running.
  options.start_ticks = hgp::testing::TicksAt(23, 58, 0);
  CallHarness call(options);
  ExitReason reason = call.RunKit([](DoorKit& kit) {
    for (;;) kit.PollKey();
  });
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
  // The kit's second is 18 ticks, slightly shorter than a real one of about 18.2 ticks, so 300 of
  // them last near 297 seconds; the margin covers this.
  EXPECT_NEAR(call.ElapsedSeconds(), 300, 8);
}

// Every way a call ends.
struct Ending {
  const char* name;
  std::function<void(CallHarness&)> script;
  std::function<void(DoorKit&)> body;
  ExitReason reason;
  std::string caller_sees;  // at the end of what was sent; empty: nothing at all
  // Status row texts in the order they must show. The last has to be kReturning, as InALocalCall
  // drops the last entry and expects a cleared row in its place.
  std::vector<std::string> notices;
  bool hangs_up;
  // Two minutes is enough for the cases here except Inactivity, which takes 60 so that the time
  // limit does not come first.
  std::string minutes = "2";
};

void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.name;
}

void WaitForever(DoorKit& kit) {
  for (;;) {
    kit.WaitKey();
    kit.GetKey();
  }
}

const std::string kHangingUp = "Hanging Up...";
const std::string kReturning = "Returning to BBS...";
const std::string kNoCarrier = "No Carrier, Communication Lost.";

// CarrierLost and HangUpSignal share a reason and notices but differ in what is sent. With the
// carrier really gone nothing goes out; after the signal the harness's line is still up, so the
// closing colour reset is expected.
std::vector<Ending> Endings() {
  return {
      {"TimeLimit",
       [](CallHarness&) {},
       [](DoorKit& kit) {
         for (;;) kit.PollKey();
       },
       ExitReason::kTimeLimit,
       "\a\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n\x1b[0m",
       {kHangingUp, kReturning},
       true},
      {"Inactivity",
       [](CallHarness&) {},
       WaitForever,
       ExitReason::kInactivity,
       "\r\n**** User inactivity timeout, Hanging Up...\r\n\x1b[0m",
       {kHangingUp, kReturning},
       true,
       "60"},
      {"CarrierLost",
       [](CallHarness& call) { call.Idle(30).DropCarrier(); },
       WaitForever,
       ExitReason::kCarrierLost,
       "",
       {kNoCarrier, kReturning},
       false},
      {"SysopAltH",
       [](CallHarness& call) { call.Idle(3).Sysop(AltKey(scan::kAltH)); },
       WaitForever,
       ExitReason::kSysopHangUp,
       "\x1b[0m",
       {kHangingUp, kReturning},
       true},
      {"SysopAltR",
       [](CallHarness& call) { call.Sysop(AltKey(scan::kAltR)); },
       WaitForever,
       ExitReason::kSysopReturn,
       "\x1b[0m",
       {kReturning},
       false},
      {"SysopAltX",
       [](CallHarness& call) { call.Sysop(AltKey(scan::kAltX)); },
       WaitForever,
       ExitReason::kSysopReturn,
       "\x1b[0m",
       {kReturning},
       false},
      {"NormalEnd",
       [](CallHarness&) {},
       [](DoorKit& kit) { kit.PrintLine("Goodbye!"); },
       ExitReason::kNormal,
       "Goodbye!\r\n\x1b[0m",
       {kReturning},
       false},
      {"HangUpSignal",
       [](CallHarness& call) { call.Idle(2).Signal(SIGHUP); },
       WaitForever,
       ExitReason::kCarrierLost,
       "\x1b[0m",
       {kNoCarrier, kReturning},
       false},
      {"TerminateSignal",
       [](CallHarness& call) { call.Idle(2).Signal(SIGTERM); },
       WaitForever,
       ExitReason::kSysopReturn,
       "\x1b[0m",
       {kReturning},
       false},
      // Both at once, in either order: the line is gone, and that is how the call ends.
      {"HangUpAndTerminateAtOnce",
       [](CallHarness& call) {
         call.Idle(2).SignalsAtOnce({SIGHUP, SIGTERM});
       },
       WaitForever,
       ExitReason::kCarrierLost,
       "\x1b[0m",
       {kNoCarrier, kReturning},
       false},
      {"TerminateAndHangUpAtOnce",
       [](CallHarness& call) {
         // The pair above turned round, with the same result expected. If the later signal just
         // replaced the earlier one, one of these two cases would end as kSysopReturn and fail.
         call.Idle(2).SignalsAtOnce({SIGTERM, SIGHUP});
       },
       WaitForever,
       ExitReason::kCarrierLost,
       "\x1b[0m",
       {kNoCarrier, kReturning},
       false},
  };
}

class CallEndingTest : public ::testing::TestWithParam<Ending> {
 protected:
  // Runs once before the suite's first case. Without handlers the default action of SIGHUP and
  // SIGTERM would end the test process.
  static void SetUpTestSuite() { platform::InstallSignalHandlers(); }
};

TEST_P(CallEndingTest, OnALine) {
  const Ending& e = GetParam();
  CallHarness::Options options;
  options.minutes_left = e.minutes;
  CallHarness call(options);
  call.tune_tables = NoWarning;
  e.script(call);
  EXPECT_EQ(call.RunKit([&](DoorKit& kit) {
    // Drops what the start of the call sent, so the checks below see just the output of the body
    // and of the ending.
    call.ClearSent();
    e.body(kit);
  }),
            e.reason);
  // Any string ends with an empty one, so EndsWith would pass here whatever was sent; silence
  // needs its own check.
  if (e.caller_sees.empty()) {
    EXPECT_THAT(call.sent(), IsEmpty());
  } else {
    EXPECT_THAT(call.sent(), ::testing::EndsWith(e.caller_sees));
  }
  EXPECT_TRUE(InOrder(call.status_rows(), e.notices))
      << ::testing::PrintToString(call.status_rows());
  // 30 spaces centre the 19 characters of the notice in 80 columns: (80 - 19) / 2 = 30, rounded
  // down. It must still be there after the call.
  EXPECT_EQ(call.Row(25), std::string(30, ' ') + kReturning);
  if (e.hangs_up) {
    ASSERT_EQ(call.dtr_changes().size(), 2u);
    EXPECT_FALSE(call.dtr_changes()[0].raised);
    EXPECT_TRUE(call.dtr_changes()[1].raised);
    // 55 ticks at about 18.2 a second hold DTR low for three seconds.
    EXPECT_EQ(call.dtr_changes()[1].tick - call.dtr_changes()[0].tick, 55u);
  } else {
    EXPECT_THAT(call.dtr_changes(), IsEmpty());
  }
  EXPECT_EQ(call.line_closes(), 1);
  // The pending signal belongs to the process, not to the call, so one left over here could reach
  // the next test.
  EXPECT_EQ(platform::PendingSignal(), platform::DoorSignal::kNone);
}

TEST_P(CallEndingTest, InALocalCall) {
  const Ending& e = GetParam();
  if (std::string(e.name) == "CarrierLost") {
    GTEST_SKIP() << "a local call has no carrier";
  }
  CallHarness::Options options;
  options.minutes_left = e.minutes;
  options.port_text = "0";
  CallHarness call(options);
  call.tune_tables = NoWarning;
  e.script(call);
  EXPECT_EQ(call.RunKit(e.body), e.reason);
  EXPECT_FALSE(call.line_opened());
  EXPECT_THAT(call.dtr_changes(), IsEmpty());
  // The notices up to the last one, which a local call replaces with a clear screen.
  std::vector<std::string> shown(e.notices.begin(), e.notices.end() - 1);
  // For SysopAltH the wanted rows become "Hanging Up..." and then an empty row; for SysopAltR just
  // the empty row.
  shown.push_back("");
  EXPECT_TRUE(InOrder(call.status_rows(), shown)) << ::testing::PrintToString(call.status_rows());
  EXPECT_EQ(call.screen().Dump().find_first_not_of("\n "), std::string::npos);
  EXPECT_EQ(call.screen().cursor_row(), 1);
  EXPECT_EQ(call.screen().cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, CallEndingTest, ::testing::ValuesIn(Endings()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(SysopKeysTest, AltRLeavesOnlyWhenTheSettingAllowsIt) {
  CallHarness call;
  call.tune_tables = [](DoorMessages&, DoorSettings& settings) {
    settings[setting::kSysopMayLeave] = 0;
  };
  // The second between the keys lets the kit deal with Alt-R before "k" arrives; kNormal then
  // shows that the body ran to its end.
  call.Sysop(AltKey(scan::kAltR)).Idle(1).Caller("k");
  std::string key;
  EXPECT_EQ(call.RunKit([&](DoorKit& kit) { key = kit.ReadKey(); }), ExitReason::kNormal);
  EXPECT_EQ(key, "k");  // the Alt key was taken by the hot-key check and dropped
}

TEST(SysopKeysTest, TheTimeKeysMoveTheClockByAMinute) {
  CallHarness call;
  call.Sysop(AltKey(scan::kAltMinus))
      .Sysop(AltKey(scan::kAltMinus))
      .Sysop(AltKey(scan::kAltEquals))
      .Caller("k");
  int32_t before = 0, after = 0;
  call.RunKit([&](DoorKit& kit) {
    before = kit.RemainingSeconds();
    kit.ReadKey();
    after = kit.RemainingSeconds();
  });
  EXPECT_NEAR(after, before - 60, 1);
}

// The sysop's gift of a minute is kept apart from the start of the call, so it can never
// make the elapsed time negative and pass for a midnight.
struct Gift {
  const char* name;
  uint32_t start;
  const char* minutes;
  double before_seconds;  // into the call when the sysop presses the keys
  int gifts;              // Alt-equals (or, below 0, Alt-minus) this many times
};

TEST(SysopKeysTest, AGiftOfTimeIsNeverTakenForAMidnight) {
  using hgp::testing::TicksAt;
  // The case just before midnight presses at 23:59:59.5 and then idles across it; the one just
  // after starts at 23:59:58 and presses 3 seconds later, at 00:00:01.
  const Gift gifts[] = {
      {"half a second into a 30-minute call", TicksAt(14, 0, 0), "30", 0.5, 1},
      {"ten minutes at once", TicksAt(14, 0, 0), "30", 0.5, 10},
      {"given just before midnight", TicksAt(23, 59, 59), "30", 0.5, 2},
      {"given just after midnight", TicksAt(23, 59, 58), "30", 3, 1},
      {"taken and given back", TicksAt(14, 0, 0), "30", 0.5, -3},
  };
  for (const Gift& gift : gifts) {
    SCOPED_TRACE(gift.name);
    CallHarness::Options options;
    options.start_ticks = gift.start;
    options.minutes_left = gift.minutes;
    CallHarness call(options);
    call.Idle(gift.before_seconds);
    for (int i = 0; i < std::abs(gift.gifts); ++i) {
      call.Sysop(AltKey(gift.gifts > 0 ? scan::kAltEquals : scan::kAltMinus));
    }
    // Gives back as many minutes as the loop above took, which is why net_gifts is 0 for a
    // negative count.
    if (gift.gifts < 0) {
      for (int i = 0; i < -gift.gifts; ++i) call.Sysop(AltKey(scan::kAltEquals));
    }
    call.Idle(5).Caller("k");
    int32_t remaining = 0;
    const ExitReason reason = call.RunKit([&](DoorKit& kit) {
      EXPECT_EQ(kit.ReadKey(), "k");
      remaining = kit.RemainingSeconds();
    });
    EXPECT_EQ(reason, ExitReason::kNormal);
    const int net_gifts = gift.gifts > 0 ? gift.gifts : 0;
    // For ten gifts, about 5.5 seconds in: 1800 + 600 - 5.5 = 2394.5. The 30 is fixed here, so a
    // row with other minutes would need this sum changed too.
    const double expected = 30 * 60 + 60 * net_gifts - call.ElapsedSeconds();
    EXPECT_NEAR(remaining, expected, 2);
  }
}

TEST(SysopKeysTest, ThirtyOneMinutesFromAGiftHalfASecondIn) {
  CallHarness::Options options;
  options.minutes_left = "30";
  CallHarness call(options);
  call.tune_tables = [](DoorMessages&, DoorSettings& settings) {
    settings[setting::kWarningSeconds] = 0;
    // The body waits for 31 minutes without a key from the caller; a limit this high keeps the
    // inactivity timeout out of it.
    settings[setting::kInactivityLimit] = 32000;
  };
  call.Idle(0.5).Sysop(AltKey(scan::kAltEquals));
  const ExitReason reason = call.RunKit(WaitForever);
  EXPECT_EQ(reason, ExitReason::kTimeLimit);
  // 31 minutes as the kit counts them: its seconds are units of 18 ticks.
  EXPECT_NEAR(call.ElapsedSeconds(), 31 * 60 * 18 / platform::kTicksPerSecond, 2);
}

// A caller whose terminal stops taking bytes (flow control held, a stalled connection):
// the door never waits on the line, so the time limit, signals and the clock still
// work, and 60 seconds without a byte taken count as a lost carrier.
struct StalledLineCase {
  const char* name;
  const char* minutes;
  std::function<void(CallHarness&)> after_stall;
  ExitReason reason;
  // Bounds on the time from the stall to the end of the call, with the 10 seconds before the stall
  // taken off.
  double seconds_after_stall_low, seconds_after_stall_high;
};

// A line every second or so, the screen polling for a key in between.
void PrintForever(DoorKit& kit) {
  for (;;) {
    kit.PrintLine("A line for a caller who is not reading.");
    kit.PollKey();
  }
}

TEST(StalledLineTest, EndsTheCallInOrder) {
  platform::InstallSignalHandlers();
  // The one-minute call lasts 60 * 18 / 18.2, about 59.3 seconds; less the 10 before the stall
  // this gives 49.3, inside 48 to 52.
  const StalledLineCase cases[] = {
      {"nothing taken for 60 s", "60", [](CallHarness&) {}, ExitReason::kCarrierLost, 60, 62.5},
      {"the time limit runs out first", "1", [](CallHarness&) {}, ExitReason::kTimeLimit, 48, 52},
      {"SIGTERM", "60", [](CallHarness& call) { call.Idle(5).Signal(SIGTERM); },
       ExitReason::kSysopReturn, 4.5, 6},
      {"SIGHUP", "60", [](CallHarness& call) { call.Idle(5).Signal(SIGHUP); },
       ExitReason::kCarrierLost, 4.5, 7},
      {"the carrier drops", "60", [](CallHarness& call) { call.Idle(5).DropCarrier(); },
       ExitReason::kCarrierLost, 4.5, 7},
  };
  for (const StalledLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallHarness::Options options;
    options.minutes_left = c.minutes;
    CallHarness call(options);
    call.tune_tables = NoWarning;
    call.Idle(10).StopReading();
    c.after_stall(call);
    std::vector<std::string> rows_at_stall;
    const ExitReason reason = call.RunKit(PrintForever);
    EXPECT_EQ(reason, c.reason);
    EXPECT_GE(call.ElapsedSeconds() - 10, c.seconds_after_stall_low);
    EXPECT_LE(call.ElapsedSeconds() - 10, c.seconds_after_stall_high);
    EXPECT_EQ(call.line_closes(), 1);
  }
}

TEST(StalledLineTest, ACallerWhoReadsAgainGetsEverythingInOrderAndTheCallGoesOn) {
  CallHarness call;
  call.tune_tables = NoWarning;
  // 45 seconds of silence stay below the 60 that count as a lost carrier.
  call.Idle(1).StopReading().Idle(45).ReadAgain().Caller("k");
  std::string sent;
  int32_t remaining = 0;
  const ExitReason reason = call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    // Waits until about the moment of StopReading, so that both lines are printed while the caller
    // takes nothing.
    kit.Pause(1);
    kit.PrintLine("one");
    kit.PrintLine("two");
    EXPECT_EQ(kit.ReadKey(), "k");
    // Flushed and copied inside the body, since the end of the call would add bytes of its own to
    // what was sent.
    kit.FlushOutput();
    sent = call.sent();
    remaining = kit.RemainingSeconds();
  });
  EXPECT_EQ(reason, ExitReason::kNormal);
  EXPECT_EQ(sent, "one\r\ntwo\r\n");
  // The 45 seconds the caller was not reading counted against the limit as ever.
  EXPECT_NEAR(remaining, 60 * 60 - 47, 2);
}

}  // namespace
}  // namespace hgp::doorkit
