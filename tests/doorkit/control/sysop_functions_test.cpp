// The sysop stepping into a call: chat with the caller, and a shell while the caller waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/call_harness.hpp"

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

class CountingShell final : public platform::Shell {
 public:
  void RunInteractive() override { ++runs; }
  int runs = 0;
};

TEST(SysopShellTest, TheCallerIsToldAndTheStatusAreaComesBack) {
  CallHarness call;
  CountingShell shell;
  call.shell = &shell;
  call.Sysop(AltKey(scan::kAltJ)).Caller("k");
  std::string status_row;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    EXPECT_EQ(kit.ReadKey(), "k");
    status_row = call.Row(25);
  });
  EXPECT_EQ(shell.runs, 1);
  EXPECT_THAT(call.sent(), HasSubstr("\r\nThe SysOp Has Shelled To DOS, Please Wait...\r\n"));
  EXPECT_THAT(call.sent(),
              HasSubstr("\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n"));
  EXPECT_EQ(status_row.substr(1, 8), "Jane Doe");
}

}  // namespace
}  // namespace hgp::doorkit
