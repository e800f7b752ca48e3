// Keys from both sides, and the inactivity timer that ends an idle call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using platform::PcColour;

using hgp::testing::CallHarness;
using hgp::testing::ExtendedKey;
using hgp::testing::Key;
using hgp::testing::TicksAt;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(GetKeyTest, TheSysopsKeyComesFirstAndTheCallersWaits) {
  CallHarness call;
  call.Caller("c").Sysop(Key('s'));
  std::vector<std::string> keys;
  call.RunKit([&](DoorKit& kit) {
    kit.WaitKey();  // the caller's byte arrives
    kit.WaitKey();  // already pending: the sysop's key arrives at the next wait
    kit.Pause(1);
    keys.push_back(kit.GetKey());
    keys.push_back(kit.GetKey());
    keys.push_back(kit.GetKey());
  });
  EXPECT_THAT(keys, ::testing::ElementsAre("s", "c", ""));
}

TEST(GetKeyTest, ALocalFunctionKeyIsNulAndItsScanCode) {
  CallHarness call;
  call.Sysop(ExtendedKey(platform::scan::kF1));
  std::string key;
  call.RunKit([&](DoorKit& kit) { key = kit.ReadKey(); });
  EXPECT_EQ(key, std::string("\0\x3b", 2));
}

TEST(GetKeyTest, ALocalCallTakesOnlyLocalKeys) {
  CallHarness::Options local;
  local.port_text = "0";
  CallHarness call(local);
  call.Sysop(Key('L'));
  std::string key;
  call.RunKit([&](DoorKit& kit) { key = kit.ReadKey(); });
  EXPECT_EQ(key, "L");
}

constexpr char kWarning[] = "**** Warning - User inactivity timeout in 30 seconds.";
constexpr char kTimeout[] = "**** User inactivity timeout, Hanging Up...";

TEST(WaitKeyTest, WarnsAfter970UnitsAndHangsUpAfter1000) {
  CallHarness call;
  int64_t start = 0;
  ExitReason reason = call.RunKit([&](DoorKit& kit) {
    start = static_cast<int64_t>(call.waited_ticks());
    kit.WaitKey();
  });
  EXPECT_EQ(reason, ExitReason::kInactivity);
  // The kit counts ticks / 18 of the time of day as its seconds.
  const int64_t day_start = CallHarness::Options{}.start_ticks;
  auto units = [&](int64_t waited) { return (day_start + waited) / 18 - (day_start + start) / 18; };
  const int64_t warned = units(call.WaitedTicksWhenSent(kWarning));
  const int64_t timed_out = units(call.WaitedTicksWhenSent(kTimeout));
  EXPECT_EQ(warned, 970);
  EXPECT_EQ(timed_out, 1000);
  const std::string& sent = call.sent();
  EXPECT_THAT(sent, HasSubstr(std::string("\a\r\n\r\n") + kWarning + "\r\n"));
  EXPECT_THAT(sent, HasSubstr(std::string("\r\n") + kTimeout + "\r\n"));
  // The hang-up comes 54 ticks after the timeout line.
  ASSERT_FALSE(call.dtr_changes().empty());
  EXPECT_EQ(call.dtr_changes().front().raised, false);
}

TEST(WaitKeyTest, TheWarningComesWhen970UnitsHavePassed) {
  // Two waits: the first is ended by a key just before the warning, the second by a key
  // just after it, measured in the kit's units (ticks / 18).
  for (const auto& [idle_units, warned] : {std::pair{969, false}, std::pair{972, true}}) {
    CallHarness call;
    call.Idle(idle_units * 18 / platform::kTicksPerSecond).Caller("k");
    call.RunKit([&](DoorKit& kit) {
      call.ClearSent();
      kit.WaitKey();
    });
    EXPECT_EQ(call.sent().find(kWarning) != std::string::npos, warned) << idle_units;
  }
}

TEST(WaitKeyTest, AKeyStartsTheCountAgain) {
  CallHarness call;
  call.Idle(900).Caller("a").Idle(900).Caller("b");
  ExitReason reason = call.RunKit([&](DoorKit& kit) {
    EXPECT_EQ(kit.ReadKey(), "a");
    EXPECT_EQ(kit.ReadKey(), "b");
  });
  EXPECT_EQ(reason, ExitReason::kNormal);
  EXPECT_THAT(call.sent(), Not(HasSubstr("inactivity")));
}

TEST(WaitKeyTest, TheCountGoesOnAcrossMidnight) {
  CallHarness::Options options;
  options.start_ticks = TicksAt(23, 50, 0);
  options.minutes_left = "120";
  CallHarness call(options);
  ExitReason reason = call.RunKit([](DoorKit& kit) { kit.WaitKey(); });
  EXPECT_EQ(reason, ExitReason::kInactivity);
  // Ten minutes to midnight, then the rest of the 1000 units after it.
  EXPECT_GT(call.ElapsedSeconds(), 990);
  EXPECT_LT(call.ElapsedSeconds(), 1000);
  EXPECT_LT(call.ticks(), TicksAt(0, 10, 0));
}

// The single-key reads take a whole control sequence from the caller's terminal as one
// key, even split across packets; ESC typed alone still comes, two ticks late at most;
// the line editor's read still takes ESC, "[" and "A" one by one.
struct SequenceCase {
  const char* name;
  std::vector<std::string> deliveries;  // each arrives a wait after the one before
  std::vector<std::string> keys;        // what the reads return, in order
};

TEST(SingleKeyReadTest, AControlSequenceFromTheCallerIsOneKey) {
  const SequenceCase cases[] = {
      {"cursor keys", {"\x1b[A\x1b[Dq"}, {"\x1b[A", "\x1b[D", "q"}},
      {"with parameters", {"\x1b[1;5C\x1b[3~x"}, {"\x1b[1;5C", "\x1b[3~", "x"}},
      {"application mode", {"\x1bOA\x1bOPy"}, {"\x1bOA", "\x1bOP", "y"}},
      {"split by the network", {"\x1b", "[", "1;2", "A", "z"}, {"\x1b[1;2A", "z"}},
      {"broken by a control byte", {"\x1b[1\r"}, {"\x1b", "[", "1", "\r"}},
      {"ESC typed twice", {"\x1b\x1b[B"}, {"\x1b", "\x1b[B"}},
  };
  for (const SequenceCase& c : cases) {
    for (const bool polled : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (polled ? ", PollKey" : ", ReadKey"));
      CallHarness call;
      for (const std::string& bytes : c.deliveries) call.Caller(bytes);
      std::vector<std::string> keys;
      call.RunKit([&](DoorKit& kit) {
        while (keys.size() < c.keys.size()) {
          if (polled) {
            const std::string key = kit.PollKey();
            if (!key.empty()) keys.push_back(key);
          } else {
            keys.push_back(kit.ReadKey());
          }
        }
      });
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(SingleKeyReadTest, AnEscapeTypedAloneComesWithinTwoTicks) {
  CallHarness call;
  call.Idle(1).Caller("\x1b").Idle(5).Caller("k");
  std::vector<std::string> keys;
  uint64_t waited = 0;
  call.RunKit([&](DoorKit& kit) {
    keys.push_back(kit.ReadKey());
    waited = call.waited_ticks() - call.last_delivery();
    keys.push_back(kit.ReadKey());
  });
  EXPECT_THAT(keys, ::testing::ElementsAre("\x1b", "k"));
  EXPECT_GE(waited, 2u);
  EXPECT_LE(waited, 3u);
}

TEST(SingleKeyReadTest, TheLineEditorStillTakesACursorKeyByteByByte) {
  CallHarness call;
  call.Caller("ab\x1b[Ac\r");
  std::string result;
  call.RunKit([&](DoorKit& kit) {
    int length = 10;
    kit.InputLine("", result, PcColour::kLightGrey, PcColour::kBlack, length);
  });
  EXPECT_EQ(result, "[Ac") << "ESC erased \"ab\"; \"[\" and \"A\" were typed";
}

// A key can land in the line's own buffer while the door asks the line about its
// carrier, after the door last looked for keys: poll() cannot see it there, so every
// read must take it without sleeping.
TEST(KeyWaitTest, AKeyArrivingBetweenTwoLooksAtTheLineIsTakenAtOnce) {
  struct Read {
    const char* name;
    std::function<std::string(DoorKit&)> read;
  };
  const Read reads[] = {
      {"ReadKey", [](DoorKit& kit) { return kit.ReadKey(); }},
      {"PollKey",
       [](DoorKit& kit) {
         std::string key;
         while ((key = kit.PollKey()).empty()) {
         }
         return key;
       }},
      {"InputLine",
       [](DoorKit& kit) {
         std::string result;
         int length = 5;
         kit.InputLine("", result, PcColour::kLightGrey, PcColour::kBlack, length);
         return result;
       }},
  };
  for (const Read& read : reads) {
    // After the first look that finds no key, and after each later one on the way to
    // the sleep: the last of them is the one just before poll().
    for (const auto& [idle, found_none] : std::vector<std::pair<double, int>>{
             {0.0, 1}, {0.3, 1}, {1.4, 1}, {2.9, 1}, {0.3, 2}, {0.3, 3}, {0.3, 4}, {2.9, 3}}) {
      SCOPED_TRACE(std::string(read.name) + " after " + std::to_string(idle) + " s, look " +
                   std::to_string(found_none));
      CallHarness call;
      call.Idle(idle).CallerBetweenLooks("k\r", found_none);
      std::string key;
      uint64_t waited = 0;
      call.RunKit([&](DoorKit& kit) {
        key = read.read(kit);
        waited = call.waited_ticks() - call.last_delivery();
      });
      EXPECT_EQ(key, "k");
      EXPECT_EQ(waited, 0u) << "ticks slept with the key in the line's buffer";
    }
  }
}

TEST(PurgeInputTest, DropsWhatBothSidesHaveTyped) {
  CallHarness call;
  call.Caller("xyz").Sysop(Key('q')).Caller("k");
  std::string key;
  call.RunKit([&](DoorKit& kit) {
    kit.WaitKey();
    kit.Pause(1);  // the sysop's key arrives
    kit.PurgeInput();
    key = kit.ReadKey();
  });
  EXPECT_EQ(key, "k");
}

// The line finds the caller gone while the door looks for keys on its way to sleep: the
// line then has no descriptor to wake the sleep, so the door must not sleep at all.
TEST(PollKeyTest, ACallerGoneJustBeforeTheSleepIsLetGoWithoutSleeping) {
  CallHarness call;
  call.Idle(5).DropCarrierAfterCheck();
  uint64_t carrier_loss_ticks = 0;
  call.tune_tables = [&](doorkit::DoorMessages&, doorkit::DoorSettings& settings) {
    carrier_loss_ticks = static_cast<uint64_t>(settings[setting::kCarrierLossTicks]);
  };
  ExitReason reason = call.RunKit([](DoorKit& kit) {
    for (;;) kit.PollKey();
  });
  EXPECT_EQ(reason, ExitReason::kCarrierLost);
  EXPECT_TRUE(call.script_done()) << "the hang-up came";
  // Only the kit's pause after a lost carrier, and nothing of the sleep it was going to.
  EXPECT_LE(call.waited_ticks() - call.last_delivery(), carrier_loss_ticks + 1);
}

TEST(PollKeyTest, NoticesADroppedCallerWithoutWaitingForTheTimeLimit) {
  CallHarness call;
  call.Idle(5).DropCarrier();
  ExitReason reason = call.RunKit([](DoorKit& kit) {
    for (;;) kit.PollKey();
  });
  EXPECT_EQ(reason, ExitReason::kCarrierLost);
  EXPECT_LT(call.ElapsedSeconds(), 7);
}

// How many times a door polls in `seconds` of waiting for a key.
int PollsInIdleSeconds(double seconds, bool local_key_half_typed, bool carrier_polled = false) {
  CallHarness::Options options;
  options.carrier_polled = carrier_polled;
  CallHarness call(options);
  call.keyboard().set_unfinished(local_key_half_typed);
  call.Idle(seconds).Caller("m");
  int polls = 0;
  std::string key;
  call.RunKit([&](DoorKit& kit) {
    while ((key = kit.PollKey()).empty()) ++polls;
  });
  EXPECT_EQ(key, "m");
  return polls;
}

TEST(PollKeyTest, AnIdleDoorWakesOnlyWhenItsClockCanChange) {
  // Nothing a polling prompt shows changes before the time field's next minute: ten
  // minutes of waiting are ten wake-ups, and the key at their end.
  EXPECT_NEAR(PollsInIdleSeconds(600, false), 10, 1);
}

TEST(PollKeyTest, ALineWhoseCarrierIsKnownOnlyByAskingIsAskedOnceASecond) {
  // A modem's DCD wakes no wait: a lost caller is still seen within a second.
  EXPECT_NEAR(PollsInIdleSeconds(60, false, true), 60, 1);
}

TEST(PollKeyTest, AHalfTypedLocalKeyKeepsTheWaitsToATick) {
  // An ESC from the sysop's terminal becomes the ESC key only once time has passed.
  EXPECT_NEAR(PollsInIdleSeconds(10, true), 182, 5);
}

TEST(WaitKeyTest, AnIdleWaitWakesOnlyWhenItsClockCanChange) {
  // A key 986 of the kit's seconds into the wait, after the inactivity warning (970) and
  // before the timeout (1000). On the way: the time field's 16 minutes, the warning, and
  // the key; never a wake-up for nothing.
  CallHarness call;
  call.Idle(975).Caller("k");
  uint64_t waits = 0;
  const ExitReason reason = call.RunKit([&](DoorKit& kit) {
    const uint64_t waits_before = call.waits();
    kit.WaitKey();
    waits = call.waits() - waits_before;
    EXPECT_EQ(kit.GetKey(), "k");
  });
  EXPECT_EQ(reason, ExitReason::kNormal);
  EXPECT_EQ(waits, 18u);
  EXPECT_NE(call.sent().find("User inactivity timeout in 30 seconds"), std::string::npos);
}

}  // namespace
}  // namespace hgp::doorkit
