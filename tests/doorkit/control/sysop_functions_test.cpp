// The sysop stepping into a call: chat with the caller, and a shell while the caller waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/os/signals.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using hgp::testing::AltKey;
using hgp::testing::CallHarness;
using hgp::testing::Key;
using ::testing::HasSubstr;
namespace scan = platform::scan;

const std::string kChatOpens =
    "SysOp To User Chat Mode Entered, Press ESC To End Chat Mode.\r\n\r\n";
const std::string kChatCloses = "\r\n\r\nSysop Chat Mode Ended.\r\n\r\n";

// Starts a chat with Alt-C while the door waits for a key, runs `script`, and returns
// what the caller received from the chat's start to its end.
std::string Chat(const std::function<void(CallHarness&)>& script) {
  CallHarness call;
  call.Sysop(AltKey(scan::kAltC));
  script(call);
  call.Caller("k");  // after the chat, the key the door was waiting for
  std::string sent;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    EXPECT_EQ(kit.ReadKey(), "k");
    kit.FlushOutput();
    sent = call.sent();
  });
  return sent;
}

void SysopTypes(CallHarness& call, std::string_view text) {
  for (char c : text) call.Sysop(Key(c));
}

TEST(SysopChatTest, BothSidesSeeBothSidesUntilTheSysopPressesEscape) {
  const std::string sent = Chat([](CallHarness& call) {
    SysopTypes(call, "hi\r");
    call.Caller("yo\b!");
    call.Caller("\x1b[A");            // the caller's ESC does not end the chat; the rest is text
    call.Sysop(AltKey(scan::kAltC));  // a second chat cannot start inside the first
    call.Sysop(Key('\x1b'));
  });
  EXPECT_EQ(sent, kChatOpens + "hi\r\n" + "yo\b \b!" + "[A" + kChatCloses);
}

TEST(SysopChatTest, AWordThatReachesColumn80MovesToANewLine) {
  // 79 characters with a blank at position 60, then one more.
  const std::string line = std::string(59, 'a') + " " + std::string(19, 'b');
  const std::string sent = Chat([&](CallHarness& call) {
    SysopTypes(call, line + "c");
    call.Sysop(Key('\x1b'));
  });
  std::string erased;
  for (int i = 0; i < 19; ++i) erased += "\b \b";
  EXPECT_EQ(sent, kChatOpens + line + erased + "\r\n" + std::string(19, 'b') + "c" + kChatCloses);
}

TEST(SysopChatTest, ABlankAsThe80thCharacterStartsANewLineAndErasesNothing) {
  const std::string line = std::string(79, 'a');
  const std::string sent = Chat([&](CallHarness& call) {
    SysopTypes(call, line + " x");
    call.Sysop(Key('\x1b'));
  });
  EXPECT_EQ(sent, kChatOpens + line + "\r\n" + "x" + kChatCloses);
}

TEST(SysopChatTest, ALostCarrierEndsTheCallFromInsideTheChat) {
  CallHarness call;
  call.Sysop(AltKey(scan::kAltC)).Idle(2).DropCarrier();
  EXPECT_EQ(call.RunKit([](DoorKit& kit) { kit.ReadKey(); }), ExitReason::kCarrierLost);
}

// A shell that runs for `seconds` of the harness's time once started, unless stopped.
class FakeShell final : public platform::Shell {
 public:
  static constexpr int kDescriptor = 1100;
  FakeShell(CallHarness& call, double seconds) : call_(call), seconds_(seconds) {
    call.AddSource(kDescriptor, [this] { return !Running(); });
  }
  bool Available() const override { return true; }
  bool Start(const platform::LocalScreen& shown) override {
    ++starts;
    sent_at_start = call_.sent();
    shown_rows = shown.Dump();
    shown_cursor_row = shown.cursor_row();
    started_at_ = call_.ElapsedSeconds();
    running_ = true;
    return true;
  }
  int WaitDescriptor() const override { return kDescriptor; }
  bool Running() override {
    if (running_ && call_.ElapsedSeconds() - started_at_ >= seconds_) running_ = false;
    return running_;
  }
  void Stop() override {
    if (Running()) ++stops;
    running_ = false;
  }

  int starts = 0;
  int stops = 0;
  std::string sent_at_start;  // what the caller had when the shell began
  std::string shown_rows;
  int shown_cursor_row = 0;

 private:
  CallHarness& call_;
  double seconds_;
  double started_at_ = 0;
  bool running_ = false;
};

TEST(SysopShellTest, TheCallerIsToldAndWaitsAndTheirKeysWaitForAfter) {
  CallHarness call;
  FakeShell shell(call, 30);
  call.shell = &shell;
  call.Sysop(AltKey(scan::kAltJ)).Idle(5).Caller("k");
  std::string status_row, key, sent;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    key = kit.ReadKey();
    status_row = call.Row(25);
    kit.FlushOutput();
    sent = call.sent();
  });
  EXPECT_EQ(shell.starts, 1);
  EXPECT_EQ(shell.stops, 0);
  EXPECT_TRUE(shell.sent_at_start.ends_with("\r\nThe SysOp Has Shelled To DOS, Please Wait...\r\n"))
      << "the caller is told before the shell starts";
  EXPECT_EQ(key, "k");
  // The key came 5 seconds into the shell; it is read only once the shell has ended.
  EXPECT_GE(call.ElapsedSeconds(), 30);
  // The console showed the note at its top, the cursor below it, when the shell got it.
  EXPECT_THAT(
      shell.shown_rows,
      ::testing::StartsWith("\nSysop DOS Shell Function:\n\nType EXIT to return to door\n"));
  EXPECT_EQ(shell.shown_cursor_row, 5);
  EXPECT_EQ(sent,
            "\r\nThe SysOp Has Shelled To DOS, Please Wait...\r\n"
            "\r\n\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n");
  EXPECT_EQ(status_row.substr(1, 8), "Jane Doe");
}

TEST(SysopShellTest, WithoutASysopsTerminalAltJStartsNothingAndSaysSoForTwoSeconds) {
  for (const bool shell_given : {false, true}) {
    CallHarness call;
    platform::NoShell no_shell;
    if (shell_given) call.shell = &no_shell;
    call.Sysop(AltKey(scan::kAltJ)).Caller("k");
    std::string key, sent;
    double seconds = 0;
    call.RunKit([&](DoorKit& kit) {
      call.ClearSent();
      const double before = call.ElapsedSeconds();
      key = kit.ReadKey();
      seconds = call.ElapsedSeconds() - before;
      kit.FlushOutput();
      sent = call.sent();
    });
    EXPECT_EQ(key, "k");
    EXPECT_EQ(sent, "") << "the caller is told of no shell";
    EXPECT_THAT(call.status_rows(),
                ::testing::Contains("No sysop terminal here: the shell cannot run."));
    EXPECT_NEAR(seconds, 2, 0.2);
  }
}

// What ends a call while the shell runs: the shell is stopped first, then the call ends
// as it would anywhere else.
struct ShellEnding {
  const char* name;
  std::function<void(CallHarness&)> script;
  ExitReason reason;
};

TEST(SysopShellTest, AHangUpOrASignalEndsTheShellAndThenTheCall) {
  platform::InstallSignalHandlers();
  const ShellEnding endings[] = {
      {"carrier", [](CallHarness& call) { call.DropCarrier(); }, ExitReason::kCarrierLost},
      {"SIGHUP", [](CallHarness& call) { call.Signal(SIGHUP); }, ExitReason::kCarrierLost},
      {"SIGTERM", [](CallHarness& call) { call.Signal(SIGTERM); }, ExitReason::kSysopReturn},
  };
  for (const ShellEnding& ending : endings) {
    SCOPED_TRACE(ending.name);
    CallHarness call;
    FakeShell shell(call, 600);
    call.shell = &shell;
    call.Sysop(AltKey(scan::kAltJ)).Idle(10);
    ending.script(call);
    EXPECT_EQ(call.RunKit([](DoorKit& kit) { kit.ReadKey(); }), ending.reason);
    EXPECT_EQ(shell.stops, 1);
    EXPECT_LT(call.ElapsedSeconds(), 13);
    EXPECT_EQ(platform::PendingSignal(), platform::DoorSignal::kNone);
  }
}

}  // namespace
}  // namespace hgp::doorkit
