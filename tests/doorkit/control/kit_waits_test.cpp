// The kit's waits: every one begins with what the door printed on the caller's line (the
// sysop's mirror never shows the caller more than the line has), and a timed pause
// watches the line and the signals as a key wait does, keeping its length and its
// local key that ends it early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/os/signals.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using platform::PcColour;

using hgp::testing::AltKey;
using hgp::testing::CallHarness;
using hgp::testing::Key;
using ::testing::EndsWith;
using ::testing::HasSubstr;
namespace scan = platform::scan;

class KitWaits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::InstallSignalHandlers(); }
};

// A way the door waits, entered after something was printed: `marker` shows on the
// sysop's mirror as soon as it is printed; at every wait from then on the caller's line
// must hold it too.
struct WaitCase {
  const char* name;
  std::string marker;
  std::function<void(CallHarness&)> script;
  std::function<void(DoorKit&, const std::string& marker)> body;
  std::function<void(DoorMessages&, DoorSettings&)> tune = {};
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryWait : public KitWaits, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(EveryWait, BeginsWithEverythingPrintedOnTheLine) {
  const WaitCase& c = GetParam();
  CallHarness call;
  if (c.tune) call.tune_tables = c.tune;
  c.script(call);
  int waits_after_the_marker = 0;
  call.on_wait = [&](int) {
    if (call.screen().Dump().find(c.marker) == std::string::npos) return;
    ++waits_after_the_marker;
    EXPECT_THAT(call.sent(), HasSubstr(c.marker)) << "the sysop sees it, the caller does not";
  };
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    c.body(kit, c.marker);
  });
  EXPECT_GT(waits_after_the_marker, 0) << "the body never waited after printing";
}

void ReadAKey(DoorKit& kit, const std::string& marker) {
  kit.PrintText(marker);
  kit.ReadKey();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EveryWait,
    ::testing::Values(
        WaitCase{"AKey", "<key>", [](CallHarness& call) { call.Idle(1).Caller("k"); }, ReadAKey},
        WaitCase{"APolledKey", "<poll>", [](CallHarness& call) { call.Idle(1).Caller("k"); },
                 [](DoorKit& kit, const std::string& marker) {
                   kit.PrintText(marker);
                   while (kit.PollKey().empty()) {
                   }
                 }},
        WaitCase{"ThePromptOfTheLineEditor", "<prompt>",
                 [](CallHarness& call) { call.Idle(1).Caller("\r"); },
                 [](DoorKit& kit, const std::string& marker) {
                   std::string answer;
                   int length = 10;
                   kit.InputLine(marker, answer, PcColour::kYellow, PcColour::kBlue, length);
                 }},
        WaitCase{"TheEchoOfWhatIsTyped", "xyzzy",
                 [](CallHarness& call) { call.Idle(1).Caller("xyzzy").Idle(1).Caller("\r"); },
                 [](DoorKit& kit, const std::string&) {
                   std::string answer;
                   int length = 10;
                   kit.InputLine("? ", answer, PcColour::kYellow, PcColour::kBlue, length);
                 }},
        WaitCase{"APause", "<pause>", [](CallHarness&) {},
                 [](DoorKit& kit, const std::string& marker) {
                   kit.PrintText(marker);
                   kit.Pause(2);
                 }},
        WaitCase{"TheChatsWaitForTheNextKey", "Q7",
                 [](CallHarness& call) {
                   call.Sysop(AltKey(scan::kAltC)).Sysop(Key('Q')).Sysop(Key('7'));
                   call.Idle(2).Sysop(Key('\x1b')).Caller("k");
                 },
                 [](DoorKit& kit, const std::string&) { kit.ReadKey(); }},
        WaitCase{"TheWaitAfterTheInactivityWarning", "User inactivity timeout in 30 seconds",
                 [](CallHarness&) {}, [](DoorKit& kit, const std::string&) { kit.WaitKey(); },
                 [](DoorMessages&, DoorSettings& settings) {
                   settings[setting::kInactivityLimit] = 40;
                 }}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(KitWaits, TheTimeWarningGoesAtOnceWithWhatWasPrintedBeforeIt) {
  CallHarness::Options options;
  options.minutes_left = "3";
  CallHarness call(options);
  std::string sent_after_the_print;
  call.RunKit([&](DoorKit& kit) {
    kit.Pause(61);  // to under two minutes left, no print meanwhile
    call.ClearSent();
    kit.PrintText("<before>");
    sent_after_the_print = call.sent();  // the print's clock gave the warning
  });
  EXPECT_EQ(sent_after_the_print,
            "<before>\a\r\n\r\n**** Warning: Less than 2 minutes remaining this call.\r\n\r\n");
}

// How a pause of four seconds ends, and what is left for afterwards.
struct PauseCase {
  const char* name;
  std::function<void(CallHarness&)> script;
  std::optional<ExitReason> ends_call;  // nothing: the pause returns
  double seconds;  // from the pause's start to its end, or from the script's last step to the
                   // call's end
  std::string key_after = "";  // what GetKey gives after the pause
  bool modem = false;          // a line whose carrier is known only by asking (DCD)
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << c.name;
}

class PauseEndings : public KitWaits, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseEndings, KeepTheLengthAndTheLocalKeyAndEndTheCallAtOnce) {
  const PauseCase& c = GetParam();
  CallHarness::Options options;
  options.carrier_polled = c.modem;
  CallHarness call(options);
  c.script(call);
  int longest_sleep = 0;
  call.on_wait = [&](int ticks) { longest_sleep = std::max(longest_sleep, ticks); };
  double paused = -1;
  std::string key;
  const ExitReason reason = call.RunKit([&](DoorKit& kit) {
    const double start = call.ElapsedSeconds();
    kit.Pause(4);
    paused = call.ElapsedSeconds() - start;
    key = kit.GetKey();
  });
  if (c.ends_call) {
    EXPECT_EQ(reason, *c.ends_call);
    EXPECT_EQ(paused, -1) << "the pause never returned";
    const double after =
        static_cast<double>(call.waited_ticks() - call.last_delivery()) / platform::kTicksPerSecond;
    EXPECT_NEAR(after, c.seconds, 0.03);
    EXPECT_LT(after, 1.0);
  } else {
    EXPECT_EQ(reason, ExitReason::kNormal);
    EXPECT_NEAR(paused, c.seconds, 0.06);
    EXPECT_EQ(key, c.key_after);
  }
  if (c.modem) {
    EXPECT_LE(longest_sleep, 18) << "the carrier is asked once a second";
  }
  EXPECT_EQ(platform::PendingSignal(), platform::DoorSignal::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PauseEndings,
    ::testing::Values(
        PauseCase{"RunsItsFourSeconds", [](CallHarness&) {}, std::nullopt, 4.0},
        PauseCase{"ALocalKeyEndsItEarlyAndWaitsForTheNextRead",
                  [](CallHarness& call) { call.Idle(1).Sysop(Key('s')); }, std::nullopt, 1.0, "s"},
        PauseCase{"TheCallersKeysWaitForAfterIt",
                  [](CallHarness& call) { call.Idle(1).Caller("ab"); }, std::nullopt, 4.0, "a"},
        // The hang-up is seen at once; the second after it is the kit's "No Carrier" notice.
        PauseCase{"AHangUpEndsTheCallAfterTheNoCarrierNotice",
                  [](CallHarness& call) { call.Idle(1).DropCarrier(); }, ExitReason::kCarrierLost,
                  18 / platform::kTicksPerSecond},
        PauseCase{"SigtermEndsTheCallAtOnce",
                  [](CallHarness& call) { call.Idle(1).Signal(SIGTERM); }, ExitReason::kSysopReturn,
                  0},
        PauseCase{"SighupEndsTheCallAtOnce", [](CallHarness& call) { call.Idle(1).Signal(SIGHUP); },
                  ExitReason::kCarrierLost, 0},
        PauseCase{"AModemsLostCarrierIsFoundWithinASecond",
                  [](CallHarness& call) { call.Idle(1).DropCarrier(); }, ExitReason::kCarrierLost,
                  18 / platform::kTicksPerSecond, "", true},
        PauseCase{"AModemThatKeepsItsCarrierPausesItsFourSeconds", [](CallHarness&) {},
                  std::nullopt, 4.0, "", true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(KitWaits, AHangUpSignalledDuringANoticeOfTheSysopsEndsTheCallAtOnce) {
  // Alt-J with no sysop's terminal: a notice of two seconds on the status row.
  CallHarness call;
  call.Sysop(AltKey(scan::kAltJ)).Idle(0.5).Signal(SIGHUP);
  EXPECT_EQ(call.RunKit([](DoorKit& kit) { kit.ReadKey(); }), ExitReason::kCarrierLost);
  EXPECT_NEAR(call.ElapsedSeconds(), 0.5, 0.06);
}

}  // namespace
}  // namespace hgp::doorkit
