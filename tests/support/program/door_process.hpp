// The real door program run as a BBS runs it, for a caller at the other end of its line:
// a socket pair or a TCP loopback connection (--line=socket:N), pipes or a
// pseudo-terminal on its standard input and output (--line=stdio), no line at all (the
// test's arguments say what), or standard streams the test gives; the sysop's console none
// (--console=none, unless later arguments name another), a pseudo-terminal named with
// --console, or a pseudo-terminal that is the door's controlling terminal. Every read is
// bounded in time, and the door is killed if it still runs when the test lets go of it.
//
//   DoorStart start;
//   start.program = HGP_PROGRAM;
//   start.arguments = {"--home=" + home, "DOOR.SYS"};
//   DoorProcess door = DoorProcess::Start(start);
//   ASSERT_TRUE(door.ReadUntil("Enter: "));
//   door.Send("\r");
//   EXPECT_EQ(door.WaitForExit(), 0);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hgp::testing {

class TempDirectory;

// What carries the call.
enum class LineKind {
  kSocket,       // a Unix socket pair
  kTcpLoopback,  // a TCP connection over 127.0.0.1, as a telnet board's would be
  kStdioPipes,
  kStdioPty,
  kNone,  // no --line: standard input is /dev/null
  // A line the test made itself and names where it chooses (a drop file, an option):
  // DoorStart's caller_end is ours, its door_end the door inherits as it is and the test
  // keeps, as a board keeps its copy of the socket it hands a door.
  kGiven,
};
// The sysop's console.
enum class ConsoleKind {
  kNone,                 // --console=none: headless
  kDevice,               // a pseudo-terminal named by --console=/dev/pts/N
  kControllingTerminal,  // a pseudo-terminal that is the door's controlling terminal
};

struct DoorStart {
  std::string program;  // the door's binary (HGP_PROGRAM in the tests)
  // After --line and --console, which the helper puts first.
  std::vector<std::string> arguments;
  // NAME=VALUE pairs added to the test's own environment (and taking precedence).
  std::vector<std::string> environment;
  // The door sees `environment` and PATH=/usr/bin:/bin alone, as a board may start it.
  bool clean_environment = false;
  // The door's starting directory; the test's own when empty.
  std::string directory;
  // Run as this user and group instead of the test's own (needs root).
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  // When set, the child reads one byte from this descriptor before it runs the door, so
  // that several doors can be let go at the same moment.
  int start_gate = -1;
  LineKind line = LineKind::kSocket;
  int caller_end = -1;  // kGiven: taken over by the DoorProcess
  int door_end = -1;    // kGiven: stays the test's
  ConsoleKind console = ConsoleKind::kNone;
  // When set, standard input, output and error are this descriptor, as for a board that
  // runs its doors on a pseudo-terminal (the child makes it its controlling terminal):
  // no --line is given (`line` is not used), and ErrorOutput() is empty.
  int standard_streams = -1;
  // When set, the child sees this directory in place of /dev, in a mount namespace of
  // its own (so a test can stand in for the system log at /dev/log). The directory must
  // hold an empty file "null", on which /dev/null is mounted. Needs root; a child that
  // cannot do it exits with kNoNamespace before the door runs.
  std::string device_directory;
};

inline constexpr int kNoNamespace = 125;

class DoorProcess {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultTimeout{10000};

  // Throws std::runtime_error when the process cannot be made.
  static DoorProcess Start(const DoorStart& start);

  DoorProcess(DoorProcess&& other) noexcept;
  DoorProcess& operator=(DoorProcess&&) = delete;
  DoorProcess(const DoorProcess&) = delete;
  ~DoorProcess();

  // What the caller types.
  void Send(std::string_view bytes);
  // Reads what the door sends until `text` has arrived since the last mark (see below),
  // the door closes the line, or the time runs out. True when the text arrived.
  bool ReadUntil(std::string_view text, Duration timeout = kDefaultTimeout);
  // As ReadUntil, for whichever of `texts` arrives first: its index, or nothing.
  std::optional<size_t> ReadUntilAny(const std::vector<std::string_view>& texts,
                                     Duration timeout = kDefaultTimeout);
  // Reads until the door closes its end of the line. True when it did in time.
  bool ReadToEnd(Duration timeout = kDefaultTimeout);
  // Forgets nothing, but makes the next ReadUntil look only at bytes from here on.
  void Mark() { line_.mark = line_.received.size(); }
  // Every byte the door has sent so far.
  const std::string& received() const { return line_.received; }
  // Where the next ReadUntil starts looking.
  size_t mark() const { return line_.mark; }
  bool line_closed() const { return line_.closed; }
  // The caller hangs up: our end of the line is closed.
  void HangUp();
  // Takes `descriptor` as our end of the line, for a line that comes only once the door
  // has started (a connection the door makes to a port the test listens on).
  void AdoptLine(int descriptor);

  // The sysop at the console, when there is one: keys typed, and what it shows.
  void ConsoleSend(std::string_view bytes);
  bool ConsoleReadUntil(std::string_view text, Duration timeout = kDefaultTimeout);
  const std::string& console_received() const { return console_.received; }
  // Reads the console until no process holds its terminal any more (its pseudo-terminal
  // then reads as ended). True when that happened within `timeout`.
  bool ConsoleReadToEnd(Duration timeout = kDefaultTimeout);
  // The pseudo-terminals' own names (/dev/pts/N); empty for lines that are none.
  const std::string& line_terminal() const { return line_terminal_; }
  const std::string& console_terminal() const { return console_terminal_; }
  // Our end of the console's pseudo-terminal, -1 when there is none.
  int console_master() const { return console_.descriptor; }

  // Whether WaitForExit reads what the door sends while it waits (so that a door still
  // writing is never stuck on us), or leaves it, as a caller who stopped reading would.
  enum class Drain { kYes, kNo };
  // The exit status, or nothing when the door is still running after `timeout` (it is then
  // killed) or did not exit normally (see wait_status).
  std::optional<int> WaitForExit(Duration timeout = kDefaultTimeout, Drain drain = Drain::kYes);
  // The status waitpid gave, once WaitForExit has seen the door end.
  int wait_status() const { return wait_status_; }
  // What the door wrote to its standard error, and to a standard output that is not the
  // caller's line (empty for the stdio lines).
  std::string ErrorOutput() const;
  std::string StandardOutput() const;
  // The most memory the door held at once, in kilobytes, once it has exited (0 before).
  long peak_memory_kb() const { return peak_memory_kb_; }
  // The CPU time the door used, user and system, in seconds, once it has exited.
  double cpu_seconds() const { return cpu_seconds_; }
  pid_t pid() const { return pid_; }

 private:
  // One of our ends: what came from it so far, and the mark ReadUntil looks from.
  struct Stream {
    int descriptor = -1;
    bool closed = false;
    std::string received;
    size_t mark = 0;
    // Reads what is waiting, waiting at most `timeout`; false when it is closed.
    bool ReadSome(Duration timeout);
    bool ReadUntil(std::string_view text, Duration timeout);
    std::optional<size_t> ReadUntilAny(const std::vector<std::string_view>& texts,
                                       Duration timeout);
  };
  DoorProcess(pid_t pid, int to_door, Stream line, Stream console, int errors, int output)
      : pid_(pid),
        to_door_(to_door),
        line_(std::move(line)),
        console_(std::move(console)),
        errors_(errors),
        output_(output) {}
  void Kill();

  pid_t pid_ = -1;
  int to_door_ = -1;  // where the caller's keys go: the same descriptor as line_'s, or a pipe
  Stream line_;
  Stream console_;
  int errors_ = -1;  // a temporary file holding the child's stderr
  int output_ = -1;  // one holding its stdout, when that is not the line
  bool reaped_ = false;
  int wait_status_ = 0;
  long peak_memory_kb_ = 0;
  double cpu_seconds_ = 0;
  std::string line_terminal_;
  std::string console_terminal_;
  std::unique_ptr<TempDirectory> runtime_;  // XDG_RUNTIME_DIR, unless the test gave one
};

// A home on disk as a sysop leaves it once the door is set up: the configuration naming
// it, the door's own screens copied from `screens`, and a DOOR.SYS for Jane Doe on COM1:
// with `minutes` left.
void MakeConfiguredHome(const TempDirectory& home, const std::filesystem::path& screens,
                        int minutes = 60);

}  // namespace hgp::testing
