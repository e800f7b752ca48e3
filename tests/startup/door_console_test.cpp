// The door on a sysop's real terminal: tmux runs a local call of the real program, the
// mirror and the status area are read back from the pane, the sysop's Alt key reaches
// the hot-key check, and the terminal is given back after every way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/platform/tmux_pane.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;

// The door starts in a terminal of its own: give it a little longer than a unit test.
constexpr std::chrono::seconds kPatience{15};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A configured home with the door's own screens, and a tmux pane running a local call.
class DoorOnTerminal {
 public:
  DoorOnTerminal() : pane_(Command(directory_), 25, 80) {}

  std::string Tmux(const std::string& arguments) const { return pane_.Tmux(arguments); }
  std::string Row(int row) const { return pane_.Row(row); }
  bool Shows(int row, const std::string& text) const {
    return pane_.Shows(row, text, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
  }
  bool Ended() const {
    return testing::WaitFor([&] { return !ReadText(directory_.path() / "after").empty(); },
                            kPatience);
  }
  std::string Status() const { return ReadText(directory_.path() / "status"); }
  bool TerminalGivenBack() const {
    return ReadText(directory_.path() / "after") == ReadText(directory_.path() / "before") &&
           Tmux("display -p '#{alternate_on}'") == "0\n";
  }
  pid_t DoorPid() const {
    const std::string shell = Tmux("display -p '#{pane_pid}'");
    return static_cast<pid_t>(
        std::stol("0" + testing::RunCommand("pgrep -P " + shell.substr(0, shell.size() - 1) +
                                            " haggleport")));
  }

 private:
  // A configured home in `directory`, and the command that calls it, noting the
  // terminal's settings before and after and the exit status.
  static std::string Command(const testing::TempDirectory& directory) {
    const fs::path home = directory.path() / "home";
    fs::create_directories(home / "MESSAGES");
    fs::create_directories(home / "ADDS");
    for (const auto& entry : fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "screens")) {
      if (entry.path().extension() == ".ANS")
        fs::copy_file(entry.path(), home / entry.path().filename());
    }
    std::ofstream(home / "HGP-CONF.CFG") << home.string() << "\r\nTHE SYSOP\r\n";
    const std::string dir = directory.str();
    return "stty -g > " + dir + "/before; " + HGP_PROGRAM + " --home=" + home.string() +
           "; echo status=$? > " + dir + "/status; stty -g > " + dir + "/after; exec sleep 60";
  }

  testing::TempDirectory directory_;
  testing::TmuxPane pane_;
};

class DoorConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(DoorConsole, MirrorsTheCallWithTheStatusAreaAndLeavesOnQ) {
  DoorOnTerminal door;
  ASSERT_TRUE(door.Shows(22, "Enter:")) << door.Row(22);
  EXPECT_TRUE(door.Shows(25, "Local Mode"));
  EXPECT_THAT(door.Row(25), ::testing::HasSubstr("Unknown Name"));
  door.Tmux("send-keys Enter");
  ASSERT_TRUE(door.Shows(5, "Press [ENTER] To Continue:")) << door.Row(5);  // the mail scan
  door.Tmux("send-keys Enter");
  ASSERT_TRUE(door.Shows(8, "1.41.")) << door.Row(8);
  EXPECT_THAT(door.Row(24), ::testing::HasSubstr("Haggleport V1.41"));
  door.Tmux("send-keys q");
  ASSERT_TRUE(door.Shows(21, "Enter:")) << door.Row(21);
  door.Tmux("send-keys Enter");
  ASSERT_TRUE(door.Ended());
  EXPECT_EQ(door.Status(), "status=0\n");
  EXPECT_TRUE(door.TerminalGivenBack());
}

TEST_F(DoorConsole, TheSysopsAltRAtAPromptSendsTheCallerBack) {
  DoorOnTerminal door;
  ASSERT_TRUE(door.Shows(22, "Enter:"));
  door.Tmux("send-keys M-r");
  ASSERT_TRUE(door.Ended());
  EXPECT_EQ(door.Status(), "status=0\n");
  EXPECT_TRUE(door.TerminalGivenBack());
}

TEST_F(DoorConsole, SigtermAtTheMenuEndsInOrder) {
  DoorOnTerminal door;
  ASSERT_TRUE(door.Shows(22, "Enter:"));
  door.Tmux("send-keys Enter");
  ASSERT_TRUE(door.Shows(5, "Press [ENTER] To Continue:"));
  door.Tmux("send-keys Enter");
  ASSERT_TRUE(door.Shows(8, "1.41."));
  const pid_t pid = door.DoorPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(door.Ended());
  EXPECT_EQ(door.Status(), "status=0\n");
  EXPECT_TRUE(door.TerminalGivenBack());
}

}  // namespace
}  // namespace hgp::startup
