// The sysop's shell (Alt-J) with the real door program: the caller on a pseudo-terminal
// of their own, the sysop's console on another, named with --console or the door's own
// controlling terminal. The shell must run on the console and nowhere else: what the
// caller types meanwhile reaches no shell, and the caller sees nothing of it. And while
// it runs, a hang-up or a signal still ends the call, the shell and its jobs with it.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleKind;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using testing::LineKind;
using ::testing::Not;
using testing::TempDirectory;
using Clock = std::chrono::steady_clock;

constexpr char kPrompt[] = "sysop-shell> ";

// What each descriptor of a process points at.
std::vector<std::string> DescriptorTargets(pid_t pid) {
  std::vector<std::string> targets;
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return targets;
  while (dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    char target[PATH_MAX];
    const ssize_t length =
        readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0) targets.emplace_back(target, static_cast<size_t>(length));
  }
  closedir(listing);
  return targets;
}

// True when the process is gone, or a zombie that holds nothing.
bool Gone(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
  }
  return true;
}

class SysopShell : public ::testing::TestWithParam<ConsoleKind> {
 protected:
  SysopShell() {
    testing::MakeConfiguredHome(home_, std::string(HGP_SOURCE_DIR) + "/screens");
    StartDoor();
  }

  // The caller on a pseudo-terminal, the console as the test has it, and dash as the
  // sysop's shell with a prompt of its own.
  void StartDoor() {
    door_.reset();
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.line = LineKind::kStdioPty;
    start.console = GetParam();
    start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
    start.environment = {"SHELL=/bin/sh", std::string("PS1=") + kPrompt};
    door_.emplace(DoorProcess::Start(start));
  }

  DoorProcess& door() { return *door_; }

  // At the start-up screen's prompt, the sysop presses Alt-J: the shell's prompt on the
  // console, and the shell's process id.
  pid_t OpenShell() {
    if (!door().ReadUntil("Enter: ")) return -1;
    door().ConsoleSend("\x1bj");
    if (!door().ReadUntil("The SysOp Has Shelled To DOS, Please Wait...", 5s)) return -1;
    if (!door().ConsoleReadUntil("Type EXIT to return to door", 5s)) return -1;
    if (!door().ConsoleReadUntil(kPrompt, 5s)) return -1;
    const pid_t shell = AskPid("shell", "echo shell=$$");
    // The next command waits for the next prompt: typed before it, its echo would come
    // first and its output straight after the prompt, on the same line.
    if (!door().ConsoleReadUntil(kPrompt, 5s)) return -1;
    return shell;
  }

  // Types `command` on the console; it prints NAME=PID, and the PID is read back.
  pid_t AskPid(const std::string& name, const std::string& command) {
    door().ConsoleSend(command + "\r");
    // The output, not the echo of the command: the echo shows "$$", the output digits.
    const std::string label = "\n" + name + "=";
    if (!door().ConsoleReadUntil(label, 5s)) return -1;
    if (!door().ConsoleReadUntil("\r", 5s)) return -1;
    const std::string& shown = door().console_received();
    return static_cast<pid_t>(std::stol(shown.substr(shown.rfind(label) + label.size())));
  }

  TempDirectory home_;
  std::optional<DoorProcess> door_;
};

TEST_P(SysopShell, RunsOnTheConsoleOnlyAndTheCallersKeysWaitForAfter) {
  const pid_t shell = OpenShell();
  ASSERT_GT(shell, 0) << "console:\n"
                      << door().console_received() << "\ncaller:\n"
                      << door().received();
  // The caller types at the same time; no shell may read it.
  door().Send("echo caller-$((6*7))\r");
  door().ConsoleSend("echo console-$((6*7))\r");
  EXPECT_TRUE(door().ConsoleReadUntil("console-42", 5s));
  // Nothing of the door's is open in the shell but the console's terminal (which is
  // also the shell's /dev/tty).
  const std::vector<std::string> targets = DescriptorTargets(shell);
  EXPECT_GE(targets.size(), 3u);
  for (const std::string& target : targets) {
    EXPECT_THAT(target, ::testing::AnyOf(door().console_terminal(), "/dev/tty"));
  }

  door().ConsoleSend("exit\r");
  ASSERT_TRUE(door().ReadUntil("The Sysop has Returned from DOS, Thanks for Waiting!", 5s));
  // The caller's keys were kept: the Enter among them answers the start-up prompt.
  ASSERT_TRUE(door().ReadUntil("Press [ENTER] To Continue: ", 5s)) << door().received();
  door().Send("\r");
  EXPECT_TRUE(door().ReadUntil("1.41.", 5s)) << door().received();
  EXPECT_THAT(door().received(), Not(HasSubstr("42")));
  EXPECT_THAT(door().received(), Not(HasSubstr(kPrompt)));
  EXPECT_THAT(door().console_received(), Not(HasSubstr("caller-42")));
  kill(door().pid(), SIGTERM);
  EXPECT_EQ(door().WaitForExit(), 0);
}

struct ShellEnding {
  const char* name;
  std::function<void(DoorProcess&)> end;
};

TEST_P(SysopShell, AHangUpOrASignalEndsTheShellItsJobAndTheCall) {
  const ShellEnding endings[] = {
      {"the caller hangs up", [](DoorProcess& door) { door.HangUp(); }},
      {"SIGHUP", [](DoorProcess& door) { kill(door.pid(), SIGHUP); }},
      {"SIGTERM", [](DoorProcess& door) { kill(door.pid(), SIGTERM); }},
  };
  for (const ShellEnding& ending : endings) {
    SCOPED_TRACE(ending.name);
    if (&ending != &endings[0]) StartDoor();
    const pid_t shell = OpenShell();
    ASSERT_GT(shell, 0) << door().console_received();
    // A job the sysop runs in the foreground of the shell.
    const pid_t job = AskPid("job", "sh -c 'echo job=$$; exec sleep 300'");
    ASSERT_GT(job, 0) << door().console_received();

    const auto asked = Clock::now();
    ending.end(door());
    EXPECT_EQ(door().WaitForExit(5s), 0);
    EXPECT_LT(Clock::now() - asked, 3s) << "a second for the shell, a second for the notice";
    EXPECT_TRUE(Gone(shell));
    EXPECT_TRUE(Gone(job));
    // Nothing is left holding the console's terminal, nor the caller's.
    EXPECT_TRUE(door().ConsoleReadToEnd(2s));
    if (std::string(ending.name) != "the caller hangs up") {
      EXPECT_TRUE(door().ReadToEnd(2s));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Consoles, SysopShell,
                         ::testing::Values(ConsoleKind::kDevice, ConsoleKind::kControllingTerminal),
                         [](const auto& test) {
                           return std::string(test.param == ConsoleKind::kDevice
                                                  ? "NamedConsole"
                                                  : "ControllingTerminal");
                         });

}  // namespace
}  // namespace hgp::startup
