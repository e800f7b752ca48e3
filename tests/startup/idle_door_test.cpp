// The real door program idle at a prompt, where it sleeps for as long as nothing on the
// call can change: what the sysop's console needs of it still comes in time.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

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

TEST(IdleDoor, AConsoleMadeLargerOrSmallerIsDrawnAgainWithinASecondOrSo) {
  testing::TempDirectory home;
  testing::MakeConfiguredHome(home, std::string(HGP_SOURCE_DIR) + "/screens");
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.line = LineKind::kSocket;
  start.console = ConsoleKind::kDevice;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  DoorProcess door = DoorProcess::Start(start);
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
  ASSERT_TRUE(door.ConsoleReadUntil("Enter:")) << door.console_received();
  for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{25, 80}}) {
    SCOPED_TRACE(std::to_string(rows) + " by " + std::to_string(columns));
    // Long enough for the door to be in the sleep it takes when nothing changes, and for
    // every frame it had to draw to have been drawn.
    std::this_thread::sleep_for(1500ms);
    door.ConsoleReadUntil("\x01 nothing the door draws", 100ms);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(door.console_master(), TIOCSWINSZ, &size), 0);
    // The whole screen again, the prompt with it.
    const auto resized = std::chrono::steady_clock::now();
    EXPECT_TRUE(door.ConsoleReadUntil("Enter:", 3s)) << "no frame after the resize";
    EXPECT_LT(std::chrono::steady_clock::now() - resized, 2s);
  }
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
}

}  // namespace
}  // namespace hgp::startup
