// The console in a real terminal: tmux runs the console demo in a pane of 80 by 26,
// the test reads the pane back (glyphs and colours), then checks that every way out of
// the program leaves the terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/pc/local_screen.hpp"
#include "platform/text/cp437.hpp"
#include "support/monitor/fake_terminal.hpp"
#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/platform/tmux_pane.hpp"

namespace hgp::monitor {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screen the demo draws, for comparison.
platform::LocalScreen KnownScreen() {
  platform::LocalScreen screen;
  screen.Clear(0x07);
  screen.WriteAt("Haggleport console", 1, 1, 0x1E);
  screen.WriteAt("\xC9\xCD\xCD\xBB \x01\x02\x03 \xB0\xB1\xB2\xDB", 2, 1, 0x4F);
  screen.WriteAt("blinking", 3, 1, 0x8C);
  screen.WriteAt("ready", 25, 76, 0x70);
  return screen;
}

struct WayOut {
  const char* name;
  const char* mode;
  int signal_number;  // sent to the demo; 0 for none
  bool press_q;
  int status;  // as the shell reports it
};

TEST(ConsoleInTerminal, DrawsTheScreenAndGivesTheTerminalBackOnEveryWayOut) {
  if (!testing::TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  const WayOut ways[] = {
      {"key", "key", 0, true, 0},          {"SIGTERM", "key", SIGTERM, false, 4},
      {"SIGINT", "key", SIGINT, false, 4}, {"SIGHUP", "key", SIGHUP, false, 4},
      {"abort", "abort", 0, false, 134},   {"exit()", "exit", 0, false, 3},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    testing::TempDirectory directory;
    const std::string dir = directory.str();
    testing::TmuxPane pane("stty -g > " + dir + "/before; " + HGP_CONSOLE_DEMO + " " + way.mode +
                               " " + dir + "/pid; echo status=$? > " + dir + "/status; stty -g > " +
                               dir + "/after; exec sleep 60",
                           26, 80);
    ASSERT_TRUE(testing::WaitFor([&] { return !ReadFile(directory.path() / "pid").empty(); }));
    if (way.mode == std::string("key")) {
      // Drawn on the alternate screen, glyph for glyph and colour for colour.
      ASSERT_TRUE(
          testing::WaitFor([&] { return pane.Capture(false).find("ready") != std::string::npos; }));
      EXPECT_EQ(pane.Tmux("display -p '#{alternate_on} #{cursor_y} #{cursor_x}'"), "1 9 19\n");
      testing::FakeTerminal shown(26, 80);
      shown.Write(pane.Capture(true));
      const platform::LocalScreen screen = KnownScreen();
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const platform::Cell cell = screen.At(row, column);
          const testing::TerminalCell& seen = shown.At(row, column);
          ASSERT_EQ(seen.glyph, platform::kCp437[cell.character]) << row << "," << column;
          if (cell.character == ' ') continue;  // a blank's colour need not be kept by tmux
          ASSERT_EQ(seen.foreground, cell.attribute & 0x0F) << row << "," << column;
          ASSERT_EQ(seen.background, (cell.attribute >> 4) & 7) << row << "," << column;
          ASSERT_EQ(seen.blink, (cell.attribute & 0x80) != 0) << row << "," << column;
        }
      }
    }
    if (way.press_q) pane.Tmux("send-keys q");
    if (way.signal_number != 0) {
      kill(std::stoi(ReadFile(directory.path() / "pid")), way.signal_number);
    }
    ASSERT_TRUE(testing::WaitFor([&] { return !ReadFile(directory.path() / "after").empty(); }));
    EXPECT_EQ(ReadFile(directory.path() / "status"), "status=" + std::to_string(way.status) + "\n");
    EXPECT_EQ(ReadFile(directory.path() / "after"), ReadFile(directory.path() / "before"));
    EXPECT_EQ(pane.Tmux("display -p '#{alternate_on}'"), "0\n");
  }
}

}  // namespace
}  // namespace hgp::monitor
