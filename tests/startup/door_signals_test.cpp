// The real door program and the signals a board, a terminal or a stray kill may send it,
// on the caller's own terminal: the signals that end a call end it in order, with the
// terminal cooked again and exit status 0; those the door has no use for change nothing;
// a crash still gives the terminal back. And a caller whose terminal stops taking bytes
// can no longer keep the door from hearing a signal.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleKind;
using testing::DoorProcess;
using testing::DoorStart;
using testing::LineKind;
using testing::TempDirectory;
using Clock = std::chrono::steady_clock;

class DoorSignals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A door killed on purpose here leaves no core file behind.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  DoorSignals() { testing::MakeConfiguredHome(home_, std::string(HGP_SOURCE_DIR) + "/screens"); }

  DoorStart Door(LineKind line) const {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.line = line;
    start.console = ConsoleKind::kNone;
    start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
    return start;
  }

  // The settings of the caller's terminal now, opened again by its name.
  static bool Cooked(const std::string& terminal) {
    const int descriptor = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    const bool read = descriptor >= 0 && tcgetattr(descriptor, &settings) == 0;
    if (descriptor >= 0) close(descriptor);
    return read && (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
  }

  TempDirectory home_;
};

// How the door ends after a signal at its first prompt.
enum class Outcome { kLeavesInOrder, kIgnored, kCrashes };
struct SignalCase {
  int number;
  Outcome outcome;
};

TEST_F(DoorSignals, EachSignalEndsTheCallInOrderOrChangesNothing) {
  const SignalCase cases[] = {
      {SIGTERM, Outcome::kLeavesInOrder}, {SIGHUP, Outcome::kLeavesInOrder},
      {SIGINT, Outcome::kLeavesInOrder},  {SIGQUIT, Outcome::kLeavesInOrder},
      {SIGUSR1, Outcome::kIgnored},       {SIGUSR2, Outcome::kIgnored},
      {SIGALRM, Outcome::kIgnored},       {SIGVTALRM, Outcome::kIgnored},
      {SIGPROF, Outcome::kIgnored},       {SIGIO, Outcome::kIgnored},
      {SIGPWR, Outcome::kIgnored},        {SIGXFSZ, Outcome::kIgnored},
      {SIGPIPE, Outcome::kIgnored},       {SIGRTMIN, Outcome::kIgnored},
      {SIGRTMAX, Outcome::kIgnored},      {SIGSEGV, Outcome::kCrashes},
      {SIGABRT, Outcome::kCrashes},       {SIGTRAP, Outcome::kCrashes},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(c.number) + " (" + strsignal(c.number) +
                 ")");
    DoorProcess door = DoorProcess::Start(Door(LineKind::kStdioPty));
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
    ASSERT_FALSE(Cooked(door.line_terminal())) << "raw while the call runs";
    ASSERT_EQ(kill(door.pid(), c.number), 0);
    switch (c.outcome) {
      case Outcome::kLeavesInOrder: {
        const auto sent = Clock::now();
        EXPECT_EQ(door.WaitForExit(3s), 0);
        EXPECT_LT(Clock::now() - sent, 2s);
        break;
      }
      case Outcome::kIgnored:
        // The call goes on: the prompt still takes Enter and the mail scan comes.
        door.Send("\r");
        EXPECT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ", 3s)) << door.received();
        EXPECT_FALSE(Cooked(door.line_terminal()));
        kill(door.pid(), SIGTERM);
        EXPECT_EQ(door.WaitForExit(3s), 0);
        break;
      case Outcome::kCrashes:
        EXPECT_EQ(door.WaitForExit(3s), std::nullopt);
        EXPECT_TRUE(WIFSIGNALED(door.wait_status()));
        EXPECT_EQ(WTERMSIG(door.wait_status()), c.number);
        break;
    }
    EXPECT_TRUE(Cooked(door.line_terminal())) << "the caller's terminal given back";
  }
}

// A start-up screen far larger than any line holds, for a caller who never reads it.
std::string HugeScreen() {
  std::string line = "\x1b[1;33m" + std::string(70, '#') + "\r\n";
  std::string screen;
  while (screen.size() < (4u << 20)) screen += line;
  return screen;
}

TEST_F(DoorSignals, ASignalEndsADoorStuckOnACallerWhoStoppedReadingWithinTwoSeconds) {
  home_.Write("HGP-EXEC.ANS", HugeScreen());
  const LineKind lines[] = {LineKind::kStdioPipes, LineKind::kStdioPty, LineKind::kSocket};
  for (const LineKind line : lines) {
    for (const int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(line == LineKind::kSocket     ? "socket"
                               : line == LineKind::kStdioPty ? "pseudo-terminal"
                                                             : "pipes") +
                   ", " + strsignal(signal));
      DoorProcess door = DoorProcess::Start(Door(line));
      ASSERT_TRUE(door.ReadUntil("#####")) << door.ErrorOutput();
      // The caller reads no more; the door fills the line and can send no further.
      std::this_thread::sleep_for(300ms);
      const auto sent = Clock::now();
      ASSERT_EQ(kill(door.pid(), signal), 0);
      EXPECT_EQ(door.WaitForExit(5s, DoorProcess::Drain::kNo), 0) << door.ErrorOutput();
      EXPECT_LT(Clock::now() - sent, 2s);
    }
  }
}

}  // namespace
}  // namespace hgp::startup
