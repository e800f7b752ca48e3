/*
 * These tests run LinuxConsole against pseudo-terminals: the console draws on the slave side, and
 * the test reads the bytes from the master side and the terminal modes through its own slave
 * descriptor. They cover opening and refusing a terminal, raw mode and its undoing, handing the
 * terminal to another program, frame pacing, resizing, and the automatic choice of terminal.
 * Draining consumes what it returns, so each check sees only the output since the previous drain.
 * The choice of terminal depends on the process's controlling terminal, so that test forks a child
 * into a session of its own.
 */
#include "monitor/linux_console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "monitor/frame_pacer.hpp"
#include "platform/files/door_error.hpp"

namespace hgp::monitor {
namespace {

// A pseudo-terminal pair: the test reads what the console draws on the master side.
struct Pty {
  // A descriptor of -1 means not opened, and the destructor skips it. Tests assert that slave is 0
  // or more before using the pair.
  int master = -1;
  int slave = -1;
  std::string slave_path;

  Pty() {
    // O_NOCTTY keeps the pair from becoming the test process's own controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_path = ptsname(master);
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A new pseudo-terminal reports 0 by 0, so it is given the 25 by 80 that the tests expect the
    // console to find.
    winsize size{25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // What the console has written, waiting a little for the first byte.
  std::string Drain(int first_wait_ms = 200) const {
    std::string text;
    pollfd watched{master, POLLIN, 0};
    int wait = first_wait_ms;
    // The first wait is long enough for output to begin; after that, 20 ms of silence ends the
    // reading.
    while (poll(&watched, 1, wait) > 0) {
      char buffer[4096];
      ssize_t count = read(master, buffer, sizeof buffer);
      // Without this exit a hung-up line would keep poll returning at once, and the loop would not
      // end.
      if (count <= 0) break;
      text.append(buffer, static_cast<size_t>(count));
      wait = 20;
    }
    return text;
  }
};

TEST(ConsoleSetting, ParsesEveryForm) {
  using Kind = ConsoleSetting::Kind;
  struct Case {
    const char* text;
    Kind kind;
    const char* device;
  };
  for (const Case& c :
       {Case{"auto", Kind::kAuto, ""}, Case{"tty", Kind::kTty, ""}, Case{"none", Kind::kNone, ""},
        Case{"/dev/pts/7", Kind::kDevice, "/dev/pts/7"}}) {
    std::optional<ConsoleSetting> setting = ParseConsoleSetting(c.text);
    ASSERT_TRUE(setting) << c.text;
    EXPECT_EQ(setting->kind, c.kind) << c.text;
    EXPECT_EQ(setting->device, c.device) << c.text;
  }
  EXPECT_EQ(ParseConsoleSetting(""), std::nullopt);
}

TEST(FramePacer, AllowsAFrameOncePerInterval) {
  FramePacer pacer(20);
  // A pacer that has drawn nothing is due at once, even at time 0.
  EXPECT_TRUE(pacer.Due(0));
  pacer.Drawn(100);
  struct Case {
    int64_t now;
    bool due;
    int wait;
  };
  // With a frame drawn at 100 and an interval of 20, time 119 has 1 ms left and 120 is due. Long
  // past that, at 500, the wait is 0 and not negative.
  for (const Case& c :
       {Case{100, false, 20}, Case{119, false, 1}, Case{120, true, 0}, Case{500, true, 0}}) {
    EXPECT_EQ(pacer.Due(c.now), c.due) << c.now;
    EXPECT_EQ(pacer.MillisecondsUntilDue(c.now), c.wait) << c.now;
  }
}

TEST(LinuxConsole, NoneAndFailuresToOpen) {
  // Asking for no console is not a failure: it gives a null pointer, while a device that cannot be
  // opened throws.
  EXPECT_EQ(LinuxConsole::Open({ConsoleSetting::Kind::kNone, {}}, -1), nullptr);
  EXPECT_THROW(LinuxConsole::Open({ConsoleSetting::Kind::kDevice, "/no/such/tty"}, -1),
               platform::DoorError);
  // A file that is no terminal cannot be put in raw mode.
  EXPECT_THROW(LinuxConsole::Open({ConsoleSetting::Kind::kDevice, "/dev/null"}, -1),
               platform::DoorError);
}

TEST(LinuxConsole, RawModeWhileOpenAndTheTerminalGivenBackAfter) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // The terminal has to start in line mode, or finding it there again afterwards would prove
  // nothing.
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    // The inner block ends the console's life before the modes are read again, since its
    // destructor gives the terminal back.
    std::unique_ptr<LinuxConsole> console =
        LinuxConsole::Open({ConsoleSetting::Kind::kDevice, pty.slave_path}, -1);
    ASSERT_NE(console, nullptr);
    termios during{};
    // Modes belong to the terminal and not to a descriptor, so the test's own slave shows what the
    // console set through another one.
    tcgetattr(pty.slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_NE(pty.Drain().find("\x1b[?1049h"), std::string::npos);  // the alternate screen
    EXPECT_EQ(console->rows(), 25);
    EXPECT_EQ(console->columns(), 80);
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string left = pty.Drain();
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?25h"), std::string::npos);
}

TEST(LinuxConsole, HandedOverItIsCookedShowsTheScreenAndComesBackAsFoundAtTheEnd) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  {
    std::unique_ptr<LinuxConsole> console =
        LinuxConsole::Open({ConsoleSetting::Kind::kDevice, pty.slave_path}, -1);
    ASSERT_NE(console, nullptr);
    // The opening output is thrown away, so that shown holds only what HandOver writes.
    pty.Drain();
    platform::LocalScreen screen;
    screen.WriteAt("Type EXIT", 4, 1, 7);
    screen.SetCursor(5, 1);
    console->HandOver(screen);
    termios handed{};
    tcgetattr(pty.slave, &handed);
    EXPECT_TRUE(handed.c_lflag & ICANON);
    const std::string shown = pty.Drain();
    EXPECT_NE(shown.find("\x1b[?1049l"), std::string::npos) << "the main screen";
    EXPECT_NE(shown.find("\x1b[4;1HType EXIT"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 6), "\x1b[5;1H") << "the cursor last";
    // The program it was handed to leaves the terminal as it likes.
    termios messed = handed;
    cfmakeraw(&messed);
    tcsetattr(pty.slave, TCSANOW, &messed);
    // Resume meets the raw modes set just above. The console must still end by restoring the modes
    // found at Open, not the ones it finds here.
    ASSERT_TRUE(console->Resume());
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(LinuxConsole, BurstOfChangesCostsOneFrame) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  // The console is declared after pty and so destroyed before it, while the slave descriptor is
  // still open.
  std::unique_ptr<LinuxConsole> console = LinuxConsole::Adopt(pty.slave);
  pty.Drain();
  platform::LocalScreen screen;
  screen.WriteAt("first", 1, 1, 7);
  // A result of -1 means no frame is waiting; otherwise Present returns the milliseconds until the
  // put-off one may go.
  EXPECT_EQ(console->Present(screen), -1);
  // Straight after a frame: the next is put off, and the console says for how long.
  screen.WriteAt("second", 2, 1, 7);
  // This needs the two calls to come less than one interval apart.
  const int put_off = console->Present(screen);
  EXPECT_GT(put_off, 0);
  EXPECT_LE(put_off, FramePacer::kDefaultIntervalMilliseconds);
  screen.WriteAt("third", 3, 1, 7);
  console->Present(screen);
  const std::string first_frame = pty.Drain();
  EXPECT_NE(first_frame.find("first"), std::string::npos);
  EXPECT_EQ(first_frame.find("second"), std::string::npos);
  // Once a full interval has passed, a single Present sends both put-off changes, because it
  // compares the screen as it is now with the last frame sent.
  usleep(static_cast<useconds_t>(FramePacer::kDefaultIntervalMilliseconds * 1000));
  EXPECT_EQ(console->Present(screen), -1);
  const std::string frame = pty.Drain();
  EXPECT_NE(frame.find("second"), std::string::npos);
  EXPECT_NE(frame.find("third"), std::string::npos);
  EXPECT_EQ(frame.find("first"), std::string::npos);  // unchanged cells are not sent again
  // Forced, a frame goes at once; with nothing changed, nothing goes.
  screen.Put(4, 1, 'x', 7);
  EXPECT_EQ(console->Present(screen, Redraw::kNow), -1);
  EXPECT_NE(pty.Drain().find('x'), std::string::npos);
  EXPECT_EQ(console->Present(screen, Redraw::kNow), -1);
  EXPECT_EQ(pty.Drain(30), "");
}

TEST(LinuxConsole, ResizedTerminalIsDrawnAgain) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  std::unique_ptr<LinuxConsole> console = LinuxConsole::Adopt(pty.slave);
  platform::LocalScreen screen;
  screen.WriteAt("still here", 5, 1, 7);
  console->Present(screen, Redraw::kNow);
  pty.Drain();
  // 20 rows leave 19 for the screen above the notice, so the text in row 5 still fits.
  winsize size{20, 70, 0, 0};
  // The test process does not have this terminal as its controlling one and gets no SIGWINCH from
  // it, so Present has to notice the new size itself.
  ioctl(pty.slave, TIOCSWINSZ, &size);
  usleep(static_cast<useconds_t>(FramePacer::kDefaultIntervalMilliseconds * 1000));
  console->Present(screen);
  const std::string frame = pty.Drain();
  EXPECT_NE(frame.find("still here"), std::string::npos);
  EXPECT_NE(frame.find("Terminal too small"), std::string::npos);
  EXPECT_EQ(console->rows(), 20);
}

// Runs `body` in a child that has `pty`'s slave as its controlling terminal; the
// child's exit status is the result.
int InSessionOf(const Pty& pty, int (*body)(const Pty&)) {
  pid_t child = fork();
  if (child == 0) {
    // Only a session leader without a controlling terminal can acquire one, so the child starts a
    // new session before opening the slave.
    setsid();
    int terminal = open(pty.slave_path.c_str(), O_RDWR);  // becomes the controlling terminal
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(90);
    // _exit skips the exit handlers and stdio buffers inherited from the test program. A console
    // made by body is already destroyed by then, as body has returned.
    _exit(body(pty));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // 99 stands for a child that did not exit normally and 90 for one that got no controlling
  // terminal, so neither is taken for a result of body.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(LinuxConsole, AutoTakesTheControllingTerminalUnlessItCarriesTheCall) {
  Pty pty;
  Pty other;
  ASSERT_GE(pty.slave, 0);
  ASSERT_GE(other.slave, 0);
  // The call comes on this very terminal: auto leaves it to the caller.
  EXPECT_EQ(
      InSessionOf(pty,
                  [](const Pty& p) {
                    return LinuxConsole::Open({ConsoleSetting::Kind::kAuto, {}}, p.slave) ? 1 : 0;
                  }),
      0);
  // The call comes on another line: auto takes the controlling terminal.
  static const Pty* elsewhere = &other;
  EXPECT_EQ(
      InSessionOf(
          pty,
          [](const Pty& p) {
            // The lambda must convert to a plain function pointer, so it cannot capture; elsewhere
            // is static to be reachable without that.
            auto console = LinuxConsole::Open({ConsoleSetting::Kind::kAuto, {}}, elsewhere->slave);
            if (!console) return 1;
            // Two descriptors of one terminal have different numbers, so the terminals behind them
            // are compared. Exit status 1 means no console was opened, 2 that it is on the wrong
            // terminal.
            auto mine = IdentityOf(console->descriptor());
            auto expected = IdentityOf(p.slave);
            return mine && expected && SameTerminal(*mine, *expected) ? 0 : 2;
          }),
      0);
}

}  // namespace
}  // namespace hgp::monitor
