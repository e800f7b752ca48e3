// The sysop's monitor with the real door program: a call on a socket with no console
// of its own, a scripted caller at the other end, and `haggleport --monitor` in a real
// terminal (tmux) watching and steering it: the screen cell for cell, the hot keys, the
// shell in the monitor's own terminal, leaving and coming back. And the socket: gone
// after every way out of a call, and cleared by a listing after a door that was killed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "monitor/monitor_protocol.hpp"
#include "platform/text/cp437.hpp"
#include "support/monitor/fake_terminal.hpp"
#include "support/monitor/monitor_peer.hpp"
#include "support/platform/caller_terminal.hpp"
#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/platform/tmux_pane.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using monitor::MessageType;
using monitor::Purpose;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using testing::MonitorPeer;
using ::testing::Not;
using testing::TempDirectory;
using testing::TmuxPane;

constexpr int kRows = 26;  // the monitor's terminal: a row below the screen for its note

class Monitor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A door crashed on purpose here leaves no core file behind.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  Monitor() { testing::MakeConfiguredHome(home_, std::string(HGP_SOURCE_DIR) + "/screens"); }

  // The call on a socket, headless, its monitors' sockets under this test's runtime
  // directory.
  DoorProcess StartDoor() const {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.line = testing::LineKind::kSocket;
    start.console = testing::ConsoleKind::kNone;
    start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
    start.environment = {"XDG_RUNTIME_DIR=" + runtime_.str()};
    return DoorProcess::Start(start);
  }
  std::string Sockets() const { return (runtime_.path() / "haggleport").string(); }
  bool NoSocketLeft() const {
    std::error_code ignored;
    return fs::is_empty(Sockets(), ignored);
  }
  // `haggleport --monitor ARGUMENTS` in a terminal of its own, the sysop's shell /bin/sh
  // with a prompt of its own; its exit status is written to `status`. Root looks in every
  // user's directories: TMPDIR keeps it to this test's.
  std::unique_ptr<TmuxPane> MonitorPane(const std::string& arguments,
                                        const std::string& status) const {
    return std::make_unique<TmuxPane>(
        "env XDG_RUNTIME_DIR=" + runtime_.str() + " TMPDIR=" + scratch_.str() +
            " SHELL=/bin/sh PS1=monitor-shell\\> " + HGP_PROGRAM + " --monitor " + arguments +
            "; echo status=$? > " + status + "; exec sleep 60",
        kRows, 80);
  }
  // A monitor attached to the call, shown its screen.
  std::unique_ptr<MonitorPeer> Attach(bool can_run_shell) const {
    const std::string socket = testing::WaitForSocket(Sockets(), 5s);
    if (socket.empty()) return nullptr;
    auto peer = std::make_unique<MonitorPeer>(socket);
    peer->Greet(Purpose::kAttach, can_run_shell);
    if (peer->ReadLine() != "HGPMON 1 ok") return nullptr;
    if (!peer->ReadUntil([](const MonitorPeer& p) { return p.whole_frames() > 0; })) return nullptr;
    return peer;
  }

  TempDirectory home_;
  TempDirectory runtime_;
  TempDirectory scratch_;
};

// The pane shows `screen` (the door's local screen, as a monitor is sent it) glyph for
// glyph and colour for colour, with the cursor where it has it.
void ExpectPaneShows(const TmuxPane& pane, const platform::LocalScreen& screen) {
  testing::FakeTerminal shown(kRows, 80);
  shown.Write(pane.Capture(true));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const platform::Cell cell = screen.At(row, column);
      const testing::TerminalCell& seen = shown.At(row, column);
      ASSERT_EQ(seen.glyph, platform::kCp437[cell.character]) << row << "," << column;
      if (platform::kCp437[cell.character] == U' ')
        continue;  // tmux need not keep a blank's colour
      ASSERT_EQ(seen.foreground, cell.attribute & 0x0F) << row << "," << column;
      ASSERT_EQ(seen.background, (cell.attribute >> 4) & 7) << row << "," << column;
    }
  }
  EXPECT_EQ(pane.Tmux("display -p '#{cursor_y} #{cursor_x}'"),
            std::to_string(screen.cursor_row() - 1) + " " +
                std::to_string(screen.cursor_column() - 1) + "\n");
}

// The caller's rows 1 to 23 as their own terminal shows them, and as the pane does.
void ExpectPaneMirrorsTheCaller(const TmuxPane& pane, const std::string& caller_bytes) {
  testing::CallerTerminal caller({.high_bytes = testing::CallerTerminal::HighBytes::kCp437});
  caller.Feed(caller_bytes);
  testing::FakeTerminal shown(kRows, 80);
  shown.Write(pane.Capture(true));
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(shown.At(row, column).glyph, caller.At(row, column).glyph) << row << "," << column;
    }
  }
}

TEST_F(Monitor, TheSysopWatchesChatsShellsLeavesComesBackAndHangsUp) {
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  DoorProcess door = StartDoor();
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: "));  // the mail scan
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("1.41."));

  // Attached at the menu: all 25 rows as the door has them, and the caller's own screen.
  const std::string first_status = scratch_.str() + "/first";
  std::unique_ptr<TmuxPane> pane = MonitorPane("", first_status);
  ASSERT_TRUE(pane->Shows(8, "1.41.")) << pane->Capture(false);
  ASSERT_TRUE(pane->Shows(kRows, "Monitor 1 (monitors attached: 1): you type."));
  std::unique_ptr<MonitorPeer> watcher = Attach(false);
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(
      watcher->ReadUntil([](const MonitorPeer& p) { return p.role() && p.role()->attached == 2; }));
  EXPECT_EQ(*watcher->role(), (monitor::Role{false, 2, 1, 2}));
  ASSERT_TRUE(pane->Shows(kRows, "Monitor 1 (monitors attached: 2): you type."));
  EXPECT_THAT(pane->Row(25), HasSubstr("Jane Doe"));
  EXPECT_THAT(pane->Row(25), HasSubstr("60 min."));
  EXPECT_THAT(pane->Row(24), HasSubstr("Haggleport V1.41"));
  ExpectPaneShows(*pane, watcher->screen());
  ExpectPaneMirrorsTheCaller(*pane, door.received());

  // Hot keys work where the door waits through its key wait: at the help screen's prompt.
  door.Send("h");
  ASSERT_TRUE(door.ReadUntil("Return To The Quay"));
  ASSERT_TRUE(pane->Shows(24, "Haggleport V1.41"));
  pane->Tmux("send-keys M-c");
  ASSERT_TRUE(door.ReadUntil("SysOp To User Chat Mode Entered, Press ESC To End Chat Mode.", 5s));
  pane->Tmux("send-keys -l 'Ahoy from the quay'");
  ASSERT_TRUE(door.ReadUntil("Ahoy from the quay", 5s)) << "the sysop's typing reaches the caller";
  door.Send("aye");
  ASSERT_TRUE(
      testing::WaitFor([&] { return pane->Capture(false).find("aye") != std::string::npos; }));
  pane->Tmux("send-keys Escape");
  ASSERT_TRUE(door.ReadUntil("Sysop Chat Mode Ended.", 5s));

  // Alt-J: the shell runs in the monitor's terminal; the caller is told to wait.
  pane->Tmux("send-keys M-j");
  ASSERT_TRUE(door.ReadUntil("The SysOp Has Shelled To DOS, Please Wait...", 5s));
  ASSERT_TRUE(testing::WaitFor([&] {
    return pane->Capture(false).find("monitor-shell>") != std::string::npos;
  })) << pane->Capture(false);
  EXPECT_THAT(pane->Capture(false), HasSubstr("Type EXIT to return to door"));
  pane->Tmux("send-keys -l 'echo shell-$((6*7)) in $(pwd)'");
  pane->Tmux("send-keys Enter");
  ASSERT_TRUE(testing::WaitFor([&] {
    return pane->Capture(false).find("shell-42 in " + home_.str()) != std::string::npos;
  })) << pane->Capture(false);
  pane->Tmux("send-keys -l exit");
  pane->Tmux("send-keys Enter");
  ASSERT_TRUE(door.ReadUntil("The Sysop has Returned from DOS, Thanks for Waiting!", 5s));
  EXPECT_THAT(door.received(), Not(HasSubstr("shell-42")));
  ASSERT_TRUE(pane->Shows(24, "Haggleport V1.41"));
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("1.41."));

  // Ctrl-] leaves the call running: the caller is still at the menu.
  pane->Tmux("send-keys C-]");
  ASSERT_TRUE(
      testing::WaitFor([&] { return testing::ReadFileBytes(first_status) == "status=0\n"; }));
  EXPECT_THAT(pane->Capture(false), HasSubstr("haggleport: left the call running."));
  ASSERT_TRUE(watcher->ReadUntil([](const MonitorPeer& p) { return p.role()->you_type; }))
      << "the watcher types now";
  watcher.reset();
  door.Send("h");
  ASSERT_TRUE(door.ReadUntil("Return To The Quay")) << "the menu took the caller's key";

  // A second attach, and Alt-H from it hangs up.
  const std::string second_status = scratch_.str() + "/second";
  pane = MonitorPane("1", second_status);
  ASSERT_TRUE(pane->Shows(kRows, "you type."));
  ASSERT_TRUE(testing::WaitFor(
      [&] { return pane->Capture(false).find("Return To The Quay") != std::string::npos; }));
  pane->Tmux("send-keys M-h");
  EXPECT_EQ(door.WaitForExit(), 0);
  ASSERT_TRUE(
      testing::WaitFor([&] { return testing::ReadFileBytes(second_status) == "status=0\n"; }));
  EXPECT_THAT(pane->Capture(false), HasSubstr("haggleport: the call has ended (sysop hang-up)."));
  EXPECT_TRUE(NoSocketLeft());
}

// A busy door's answer can reach a monitor that was slow to read it all in one piece:
// the greeting, the call, the roles and the first screen in one read. What came with the
// greeting is drawn at once, not when the door next has something to send. The door is
// the rig's stand-in, which holds the connection open, saying nothing more, until the
// test has looked.
TEST_F(Monitor, WhatCameInOnePieceWithTheAnswerIsDrawnAtOnce) {
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  const std::string path = scratch_.str() + "/door.sock";
  const std::string done = scratch_.str() + "/looked";
  const pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    execl(HGP_MONITOR_RIG, HGP_MONITOR_RIG, "door", path.c_str(), done.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(path); }));
  const std::string status = scratch_.str() + "/status";
  TmuxPane pane("env SHELL=/bin/sh " + std::string(HGP_MONITOR_RIG) + " monitor " + path +
                    "; echo status=$? > " + status + "; exec sleep 60",
                kRows, 80);
  EXPECT_TRUE(pane.Shows(3, "    Sent with the answer", 5000)) << pane.Capture(false);
  EXPECT_TRUE(pane.Shows(kRows, "Monitor 1 (monitors attached: 1): you type.", 1000));
  scratch_.Write("looked", "");  // the call has ended, as far as the monitor knows
  EXPECT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(status) == "status=0\n"; }));
  int door_status = -1;
  ASSERT_EQ(waitpid(door, &door_status, 0), door);
  EXPECT_EQ(door_status, 0);
}

// The rig's stand-in door asks for the shell at once, before the sysop has pressed a
// key, and then as the answer to the sysop's Alt-J. The first is refused (the door hears
// that the shell has ended, and goes on); only the answer starts it.
TEST_F(Monitor, TheShellStartsOnlyAsTheAnswerToTheSysopsOwnAltJ) {
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  const std::string path = scratch_.str() + "/door.sock";
  const std::string done = scratch_.str() + "/looked";
  const std::string heard = scratch_.str() + "/heard";  // what the door was sent
  const std::string ran = scratch_.str() + "/ran";
  const fs::path shell = scratch_.Write("shell", "#!/bin/sh\necho ran >> " + ran + "\n");
  fs::permissions(shell, fs::perms::owner_all);
  const pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    const int out = open(heard.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    execl(HGP_MONITOR_RIG, HGP_MONITOR_RIG, "door", path.c_str(), done.c_str(), "shell", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(path); }));
  const std::string status = scratch_.str() + "/status";
  TmuxPane pane("env SHELL=" + shell.string() + " " + HGP_MONITOR_RIG + " monitor " + path +
                    "; echo status=$? > " + status + "; exec sleep 60",
                kRows, 80);
  EXPECT_TRUE(pane.Shows(kRows, "The call asked for a shell that was not asked for here: refused."))
      << pane.Capture(false);
  ASSERT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(heard) == "E \n"; }))
      << testing::ReadFileBytes(heard);
  EXPECT_FALSE(fs::exists(ran)) << "no shell on the door's word alone";

  pane.Tmux("send-keys M-j");
  ASSERT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(ran) == "ran\n"; }))
      << testing::ReadFileBytes(heard);
  EXPECT_TRUE(testing::WaitFor([&] {
    return testing::ReadFileBytes(heard) == "E \nK \x1bj\nE \n";
  })) << testing::ReadFileBytes(heard);
  scratch_.Write("looked", "");
  EXPECT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(status) == "status=0\n"; }));
  int door_status = -1;
  ASSERT_EQ(waitpid(door, &door_status, 0), door);
  EXPECT_EQ(door_status, 0);
}

// A program of another user's that speaks the protocol, in a private directory of that
// user's own, named as a door's would be, that draws a password prompt and asks for the
// shell the moment anyone connects: what an ordinary user can plant for root.
constexpr std::string_view kImpostor = R"(
import os, socket, struct, sys
directory, heard, ready = sys.argv[1:4]
os.makedirs(directory, mode=0o700, exist_ok=True)
path = os.path.join(directory, "%d-bbs_node1.sock" % os.getpid())
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(8)
def message(kind, payload):
    return kind + struct.pack("<H", len(payload)) + payload
def text(value):
    return struct.pack("<H", len(value)) + value
prompt = b"SYSTEM CHECK: type the root password"
frame = bytes([1, 1, 1, 1, 1, len(prompt)]) + b"".join(bytes([c, 0x4F]) for c in prompt)
info = struct.pack("<iii", os.getpid(), 3600, 5) + text(b"/bbs/node1") + text(b"Jane Doe")
answer = (b"HGPMON 1 ok\n" + message(b"I", info) + message(b"R", bytes([1, 1, 1, 1])) +
          message(b"F", frame) + message(b"S", b"/"))
with open(ready + ".part", "w") as f:
    f.write(path)
os.rename(ready + ".part", ready)
while True:
    peer, _ = server.accept()
    peer.settimeout(5)
    try:
        peer.sendall(answer)
        while True:
            data = peer.recv(4096)
            if not data:
                break
            with open(heard, "ab") as f:
                f.write(data)
    except OSError:
        pass
    peer.close()
)";

TEST_F(Monitor, AnotherUsersImpostorIsNeverAttachedTypedIntoOrObeyed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be the monitor an impostor waits for";
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs /usr/bin/python3 and setpriv to play the impostor";
  }
  // A root directory only root may enter (some chroots have one) lets nobody run anything.
  if (std::system(
          "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '' "
          ">/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "user 65534 cannot run python3 on this machine";
  }
  // The temporary directory as /tmp is: anyone may make a directory in it.
  fs::permissions(scratch_.path(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path script = scratch_.Write("impostor.py", std::string(kImpostor));
  fs::permissions(script, fs::perms::owner_all | fs::perms::others_read);
  const std::string heard = scratch_.str() + "/heard";
  const std::string ready = scratch_.str() + "/ready";
  const pid_t impostor = fork();
  ASSERT_GE(impostor, 0);
  if (impostor == 0) {
    execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
          "/usr/bin/python3", script.c_str(), (scratch_.str() + "/haggleport-65534").c_str(),
          heard.c_str(), ready.c_str(), nullptr);
    _exit(127);
  }
  const auto stop_impostor = [&] {
    kill(impostor, SIGKILL);
    waitpid(impostor, nullptr, 0);
  };
  if (!testing::WaitFor([&] { return fs::exists(ready); })) {
    stop_impostor();
    FAIL() << "the impostor did not start";
  }
  const std::string socket = testing::ReadFileBytes(ready);

  // The listing: no call to watch, and why.
  const std::string errors = scratch_.str() + "/errors";
  const std::string command = "XDG_RUNTIME_DIR=" + runtime_.str() + " TMPDIR=" + scratch_.str() +
                              " " + HGP_PROGRAM + " --monitor </dev/null 2>" + errors;
  EXPECT_THAT(testing::RunCommand(command), HasSubstr("No call is running"));
  EXPECT_THAT(testing::ReadFileBytes(errors), HasSubstr(": not a door: process "));
  EXPECT_THAT(testing::ReadFileBytes(errors), HasSubstr("python"));

  // In a terminal, where an attach would draw the prompt and a shell could start: the
  // only call, the first in the list, and its socket named.
  const std::string ran = scratch_.str() + "/ran";
  const fs::path shell = scratch_.Write("shell", "#!/bin/sh\necho ran >> " + ran + "\n");
  fs::permissions(shell, fs::perms::owner_all);
  for (const std::string& arguments :
       {std::string(), std::string("1"), "--monitor-socket=" + socket}) {
    SCOPED_TRACE(arguments);
    const std::string status = scratch_.str() + "/status";
    fs::remove(status);
    TmuxPane pane("env XDG_RUNTIME_DIR=" + runtime_.str() + " TMPDIR=" + scratch_.str() +
                      " SHELL=" + shell.string() + " " + HGP_PROGRAM + " --monitor " + arguments +
                      "; echo status=$? > " + status + "; exec sleep 60",
                  kRows, 80);
    ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(status); })) << pane.Capture(false);
    pane.Tmux("send-keys -l 'root-password'");
    pane.Tmux("send-keys M-j Enter");
    EXPECT_THAT(pane.Capture(false), Not(HasSubstr("SYSTEM CHECK")));
    EXPECT_EQ(testing::ReadFileBytes(status), arguments.empty() ? "status=0\n" : "status=1\n");
  }
  EXPECT_FALSE(fs::exists(ran)) << "no shell started";
  EXPECT_FALSE(fs::exists(heard)) << "nothing sent to the impostor: "
                                  << testing::ReadFileBytes(heard);
  EXPECT_TRUE(fs::exists(socket)) << "another user's socket is left alone";
  stop_impostor();
}

// Root sees every user's calls, but watches another user's only when it names it; the
// listing says whose each is, and leaves what a dead door left in another user's
// directory to that user.
TEST_F(Monitor, RootWatchesAnotherUsersCallOnlyWhenItIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to watch another user's call";
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  constexpr uid_t kNobody = 65534;
  fs::permissions(scratch_.path(), fs::perms::all | fs::perms::sticky_bit);
  for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
  ASSERT_EQ(chown(home_.path().c_str(), kNobody, kNobody), 0);
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
  start.environment = {"XDG_RUNTIME_DIR=", "TMPDIR=" + scratch_.str()};
  start.user = kNobody;
  start.group = kNobody;
  DoorProcess door = DoorProcess::Start(start);
  if (!door.ReadUntil("Enter: ")) GTEST_SKIP() << "nobody cannot run the door here";
  const std::string sockets = scratch_.str() + "/haggleport-65534";
  ASSERT_FALSE(testing::WaitForSocket(sockets, 5s).empty());

  // A socket of nobody's whose door has died, as SIGKILL leaves one.
  pid_t gone = 4000000;
  while (kill(gone, 0) == 0 || errno != ESRCH) --gone;
  const std::string stale = sockets + "/" + std::to_string(gone) + "-node9.sock";
  {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listener);
    ASSERT_EQ(lchown(stale.c_str(), kNobody, kNobody), 0);
  }

  const std::string errors = scratch_.str() + "/errors";
  const std::string listing =
      testing::RunCommand("XDG_RUNTIME_DIR=" + runtime_.str() + " TMPDIR=" + scratch_.str() + " " +
                          HGP_PROGRAM + " --monitor </dev/null 2>" + errors);
  EXPECT_THAT(listing, HasSubstr("USER\n"));
  EXPECT_THAT(listing, HasSubstr("  1  " + home_.str() + "  Jane Doe  60 min"));
  EXPECT_THAT(listing, ::testing::ContainsRegex(" " + std::to_string(door.pid()) + " +nobody\n"));
  EXPECT_THAT(listing, HasSubstr("Name the one to watch"));
  EXPECT_THAT(testing::ReadFileBytes(errors), Not(HasSubstr("needs a terminal"))) << "no attach";
  EXPECT_THAT(testing::ReadFileBytes(errors), HasSubstr("left for user nobody to clear"));
  EXPECT_TRUE(fs::exists(stale)) << "another user's to clear";

  const std::string status = scratch_.str() + "/status";
  std::unique_ptr<TmuxPane> pane = MonitorPane("1", status);
  ASSERT_TRUE(pane->Shows(kRows, "Monitor 1 (monitors attached: 1): you type."))
      << pane->Capture(false);
  pane->Tmux("send-keys C-]");
  EXPECT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(status) == "status=0\n"; }));
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(fs::exists(stale));
}

TEST_F(Monitor, TheCallerHangingUpEndsTheShellRunningAtTheMonitor) {
  if (!TmuxPane::Installed()) GTEST_SKIP() << "tmux is not installed";
  DoorProcess door = StartDoor();
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.ErrorOutput();
  const std::string status = scratch_.str() + "/status";
  std::unique_ptr<TmuxPane> pane = MonitorPane("", status);
  ASSERT_TRUE(pane->Shows(kRows, "you type."));
  pane->Tmux("send-keys M-j");
  ASSERT_TRUE(testing::WaitFor(
      [&] { return pane->Capture(false).find("monitor-shell>") != std::string::npos; }));
  pane->Tmux("send-keys -l 'echo shell=$$.'");
  pane->Tmux("send-keys Enter");
  std::string shown;
  ASSERT_TRUE(testing::WaitFor([&] {
    shown = pane->Capture(false);
    return shown.find("\nshell=") != std::string::npos;
  }));
  const size_t at = shown.find("\nshell=") + 7;
  const pid_t shell = static_cast<pid_t>(std::stol(shown.substr(at, shown.find('.', at) - at)));
  ASSERT_EQ(kill(shell, 0), 0);
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
  ASSERT_TRUE(testing::WaitFor([&] { return testing::ReadFileBytes(status) == "status=0\n"; }));
  EXPECT_THAT(pane->Capture(false), HasSubstr("the call has ended (carrier lost)."));
  EXPECT_TRUE(testing::WaitFor([&] { return kill(shell, 0) != 0; })) << "the shell was stopped";
  EXPECT_TRUE(NoSocketLeft());
}

struct WayOut {
  const char* name;
  int minutes;  // in the drop file
  std::function<void(DoorProcess&, MonitorPeer*)> end;
  std::optional<std::string> bye;  // what the monitor is told, when it is told
};

TEST_F(Monitor, NoSocketIsLeftAfterAnyWayOutOfACall) {
  const auto at_prompt = [](DoorProcess& door) { return door.ReadUntil("Enter: "); };
  const WayOut ways[] = {
      {"the caller leaves with Q", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         door.Send("\r");
         door.ReadUntil("Press [ENTER] To Continue: ");
         door.Send("\r");
         door.ReadUntil("1.41.");
         door.Send("q");
         door.ReadUntil("Enter:");
         door.Send("\r");
       },
       "normal end"},
      {"the time limit", 0, [](DoorProcess&, MonitorPeer*) {}, std::nullopt},
      {"the caller hangs up", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         door.HangUp();
       },
       "carrier lost"},
      {"Alt-H from the monitor", 60,
       [&](DoorProcess& door, MonitorPeer* monitor) {
         at_prompt(door);
         monitor->SendKeys("\x1bh");
       },
       "sysop hang-up"},
      {"Alt-R from the monitor", 60,
       [&](DoorProcess& door, MonitorPeer* monitor) {
         at_prompt(door);
         monitor->SendKeys("\x1br");
       },
       "sysop return"},
      {"the fatal-error screen", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         door.Send("\r");
         door.ReadUntil("Error Code: 75");
         door.Send("\r");
       },
       "normal end"},
      {"SIGTERM", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         kill(door.pid(), SIGTERM);
       },
       "sysop return"},
      {"SIGHUP", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         kill(door.pid(), SIGHUP);
       },
       "carrier lost"},
      {"a crash", 60,
       [&](DoorProcess& door, MonitorPeer*) {
         at_prompt(door);
         kill(door.pid(), SIGSEGV);
       },
       std::nullopt},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    testing::MakeConfiguredHome(home_, std::string(HGP_SOURCE_DIR) + "/screens", way.minutes);
    std::error_code ignored;
    fs::remove_all(home_.path() / "HGPUSERS.INF", ignored);
    // A directory where the registry should be: the fatal-error screen at registration.
    if (std::string(way.name) == "the fatal-error screen") {
      fs::create_directory(home_.path() / "HGPUSERS.INF");
    }
    DoorProcess door = StartDoor();
    std::unique_ptr<MonitorPeer> monitor;
    if (way.minutes > 0) {
      monitor = Attach(false);
      ASSERT_TRUE(monitor) << door.ErrorOutput();
    }
    way.end(door, monitor.get());
    const std::optional<int> status = door.WaitForExit();
    if (std::string(way.name) == "a crash") {
      EXPECT_TRUE(WIFSIGNALED(door.wait_status()));
    } else {
      EXPECT_EQ(status, 0) << door.ErrorOutput();
    }
    EXPECT_TRUE(NoSocketLeft()) << testing::RunCommand("ls -l " + Sockets());
    if (monitor) {
      ASSERT_TRUE(monitor->ReadToEnd());
      if (way.bye) {
        ASSERT_FALSE(monitor->messages().empty());
        EXPECT_EQ(monitor->messages().back(), (monitor::Message{MessageType::kBye, *way.bye}));
      }
    }
  }
}

TEST_F(Monitor, AListingShowsEveryCallAndClearsWhatAKilledDoorLeft) {
  DoorProcess first = StartDoor();
  ASSERT_TRUE(first.ReadUntil("Enter: "));
  const std::string first_socket = testing::WaitForSocket(Sockets(), 5s);
  DoorProcess second = StartDoor();
  ASSERT_TRUE(second.ReadUntil("Enter: "));
  // Root looks in every user's directories: here, those of this test only.
  const std::string command = "XDG_RUNTIME_DIR=" + runtime_.str() + " TMPDIR=" + scratch_.str() +
                              " " + HGP_PROGRAM + " --monitor </dev/null 2>" + scratch_.str() +
                              "/errors";
  const std::string listing = testing::RunCommand(command);
  EXPECT_THAT(listing, HasSubstr(home_.str() + "  Jane Doe  60 min"));
  EXPECT_THAT(listing, HasSubstr(std::to_string(first.pid())));
  EXPECT_THAT(listing, HasSubstr(std::to_string(second.pid())));
  EXPECT_THAT(listing, HasSubstr("Name the one to watch"));
  EXPECT_EQ(std::system((command + " 7 >/dev/null").c_str()), 1 << 8) << "no call 7";
  EXPECT_THAT(testing::ReadFileBytes(scratch_.str() + "/errors"), HasSubstr("no call above is 7"));

  // Killed: nothing of the door's runs to remove its socket; the next listing does.
  kill(first.pid(), SIGKILL);
  first.WaitForExit();
  kill(second.pid(), SIGKILL);
  second.WaitForExit();
  EXPECT_TRUE(fs::exists(first_socket));
  EXPECT_THAT(testing::RunCommand(command), HasSubstr("No call is running"));
  EXPECT_THAT(testing::ReadFileBytes(scratch_.str() + "/errors"),
              HasSubstr("has ended without removing it; removed"));
  EXPECT_TRUE(NoSocketLeft());
}

TEST_F(Monitor, ADirectoryPlantedByAnotherUserIsRefusedAndTheCallGoesOnWithoutMonitors) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a directory as another user";
  fs::create_directory(Sockets());
  chmod(Sockets().c_str(), 0700);
  ASSERT_EQ(chown(Sockets().c_str(), 65534, 65534), 0);
  DoorProcess door = StartDoor();
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.ErrorOutput();
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(NoSocketLeft()) << "nothing made in it";
  struct stat planted {};
  ASSERT_EQ(lstat(Sockets().c_str(), &planted), 0);
  EXPECT_EQ(planted.st_uid, 65534u) << "left as it was";
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("no monitor can watch this call"));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("belongs to user 65534"));
}

TEST_F(Monitor, AltJAtAMonitorWithoutATerminalGetsTheNotice) {
  DoorProcess door = StartDoor();
  std::unique_ptr<MonitorPeer> monitor = Attach(false);
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(door.ReadUntil("Enter: "));
  monitor->SendKeys("\x1bj");
  ASSERT_TRUE(monitor->ReadUntil([](const MonitorPeer& p) {
    return p.screen().RowText(25).find("No sysop terminal here: the shell cannot run.") !=
           std::string::npos;
  }));
  EXPECT_THAT(door.received(), Not(HasSubstr("Shelled To DOS")));
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.WaitForExit(), 0);
}

}  // namespace
}  // namespace hgp::startup
