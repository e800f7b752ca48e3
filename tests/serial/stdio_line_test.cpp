// The caller on standard input and output: a board's cooked pseudo-terminal made raw for
// the call and cooked again after, and the two ways a pipe can break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/os/signals.hpp"
#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

using namespace std::chrono_literals;

termios SettingsOf(int descriptor) {
  termios settings{};
  EXPECT_EQ(tcgetattr(descriptor, &settings), 0);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The rig's pseudo-terminal, opened again by name so its settings can be read after the
// line is gone.
int OpenSlave(const testing::LineRig& rig) {
  return open(rig.slave_path.c_str(), O_RDWR | O_NOCTTY);
}

TEST(StdioLine, ACookedTerminalIsRawForTheCallAndCookedAfter) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // openpty leaves the terminal as a board's would be: echo, lines, CR/LF translation.
  const termios cooked = SettingsOf(slave);
  ASSERT_TRUE(cooked.c_lflag & ICANON);
  ASSERT_TRUE(cooked.c_lflag & ECHO);
  testing::LineRig rig;
  rig.line = MakeStdioLine(slave, slave);
  rig.far_read = rig.far_write = master;
  rig.far_ends = {master};
  rig.near_ends = {slave};

  const termios raw = SettingsOf(slave);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(raw.c_oflag & OPOST);

  // A key arrives as it is typed, without Enter, and is not echoed back to the caller.
  testing::WriteAll(rig.far_write, "x\r");
  EXPECT_EQ(testing::ReadKeys(*rig.line, 2), "x\r");
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read, 100ms), "");
  // What the door sends goes out untranslated.
  rig.line->Send("a\nb");
  EXPECT_EQ(testing::ReadBytes(rig.far_read, 3), "a\nb");

  rig.line->Close();
  EXPECT_TRUE(SameSettings(SettingsOf(slave), cooked));
}

TEST(StdioLine, ALineThatGoesWithoutCloseGivesTheTerminalBackCooked) {
  testing::LineRig rig = testing::StdioOverPty();
  int slave = OpenSlave(rig);
  ASSERT_FALSE(SettingsOf(slave).c_lflag & ICANON);
  rig.line.reset();
  EXPECT_TRUE(SettingsOf(slave).c_lflag & ICANON);
  EXPECT_TRUE(SettingsOf(slave).c_lflag & ECHO);
  close(slave);
}

TEST(StdioLine, ACrashingDoorStillGivesTheTerminalBackCooked) {
  testing::LineRig rig = testing::StdioOverPty();
  int slave = OpenSlave(rig);
  ASSERT_FALSE(SettingsOf(slave).c_lflag & ICANON);
  // What the fatal-signal handler runs.
  platform::RestoreRegisteredTerminals();
  EXPECT_TRUE(SettingsOf(slave).c_lflag & ICANON);
  EXPECT_TRUE(SettingsOf(slave).c_lflag & ECHO);
  rig.line->Close();
  close(slave);
}

TEST(StdioLine, ClosingALineThatWasNeverATerminalChangesNothing) {
  testing::LineRig rig = testing::StdioOverPipes();
  testing::WriteAll(rig.far_write, "k");
  EXPECT_EQ(testing::ReadKeys(*rig.line, 1), "k");
  rig.line->Close();
  // The pipes are the board's: still open and working after the line is closed.
  testing::WriteAll(rig.near_ends[1], "after");
  EXPECT_EQ(testing::ReadBytes(rig.far_read, 5), "after");
}

TEST(StdioLine, TheBoardsDescriptorsStayBlockingWhileTheLineNeverWaits) {
  // The door writes through a descriptor of its own; O_NONBLOCK on the board's would
  // change it for every process that shares it.
  for (testing::LineRig (*make)() : {testing::StdioOverPipes, testing::StdioOverPty}) {
    testing::LineRig rig = make();
    for (int board : rig.near_ends) EXPECT_FALSE(fcntl(board, F_GETFL) & O_NONBLOCK);
    const auto start = std::chrono::steady_clock::now();
    rig.line->Send(testing::Pattern(1 << 20));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_GT(rig.line->Unsent(), 0u);
    rig.line->Close();
    for (int board : rig.near_ends) EXPECT_FALSE(fcntl(board, F_GETFL) & O_NONBLOCK);
  }
}

TEST(StdioLine, EitherHalfOfThePipesBreakingLosesTheCarrier) {
  signal(SIGPIPE, SIG_IGN);
  for (size_t half : {0u, 1u}) {
    SCOPED_TRACE(half == 0 ? "input reached end of file" : "nobody reads the output");
    testing::LineRig rig = testing::StdioOverPipes();
    EXPECT_FALSE(rig.line->CarrierLost());
    close(rig.far_ends[half]);
    rig.far_ends.erase(rig.far_ends.begin() + static_cast<long>(half));
    std::optional<std::chrono::milliseconds> seen = testing::TimeUntilCarrierLost(*rig.line);
    ASSERT_TRUE(seen.has_value());
    EXPECT_LT(*seen, 1s);
  }
}

TEST(StdioLine, EitherHalfOfThePipesBreakingWakesAnIdleWaitAtOnce) {
  signal(SIGPIPE, SIG_IGN);
  for (size_t half : {0u, 1u}) {
    SCOPED_TRACE(half == 0 ? "input reached end of file" : "nobody reads the output");
    testing::LineRig rig = testing::StdioOverPipes();
    const int far_end = rig.far_ends[half];
    rig.far_ends.erase(rig.far_ends.begin() + static_cast<long>(half));
    const auto woke = testing::TimeUntilAWaitWakes(*rig.line, [far_end] {
      std::this_thread::sleep_for(100ms);
      close(far_end);
    });
    ASSERT_TRUE(woke.has_value()) << "still asleep 3 s after the pipe broke";
    EXPECT_LT(*woke, 1s);
    EXPECT_TRUE(rig.line->CarrierLost());
  }
}

}  // namespace
}  // namespace hgp::serial
