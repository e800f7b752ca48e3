// The real door program run as a BBS runs it, for a caller at the other end of a socket
// pair: started with --line=socket:N and --console=none, every read bounded in time, and
// killed if it is still running when the test lets go of it.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hgp::testing {

struct DoorStart {
  std::string program;  // the door's binary (HGP_PROGRAM in the tests)
  // After --line and --console, which the helper puts first.
  std::vector<std::string> arguments;
  // NAME=VALUE pairs added to the test's own environment.
  std::vector<std::string> environment;
  // The door's starting directory; the test's own when empty.
  std::string directory;
  // Run as this user and group instead of the test's own (needs root).
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  // When set, the child reads one byte from this descriptor before it runs the door, so
  // that several doors can be let go at the same moment.
  int start_gate = -1;
};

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
  // The same for several texts: the index of the one that arrived first, or nothing.
  std::optional<size_t> ReadUntilAny(const std::vector<std::string_view>& texts,
                                     Duration timeout = kDefaultTimeout);
  // Reads until the door closes its end of the line. True when it did in time.
  bool ReadToEnd(Duration timeout = kDefaultTimeout);
  // Forgets nothing, but makes the next ReadUntil look only at bytes from here on.
  void Mark() { mark_ = received_.size(); }
  // Every byte the door has sent so far.
  const std::string& received() const { return received_; }
  // Where the next ReadUntil starts looking.
  size_t mark() const { return mark_; }
  bool line_closed() const { return line_closed_; }
  // The caller hangs up: our end of the socket is closed.
  void HangUp();
  // The exit status, or nothing when the door is still running after `timeout` (it is then
  // killed) or did not exit normally.
  std::optional<int> WaitForExit(Duration timeout = kDefaultTimeout);
  // What the door wrote to its standard error.
  std::string ErrorOutput() const;
  pid_t pid() const { return pid_; }

 private:
  DoorProcess(pid_t pid, int line, int errors) : pid_(pid), line_(line), errors_(errors) {}
  // Reads what is waiting, waiting at most `timeout`; false when the line is closed.
  bool ReadSome(Duration timeout);
  void Kill();

  pid_t pid_ = -1;
  int line_ = -1;
  int errors_ = -1;  // a temporary file holding the child's stderr
  bool line_closed_ = false;
  bool reaped_ = false;
  std::string received_;
  size_t mark_ = 0;
};

// The drop file `door_sys` (a DOOR.SYS, lines ended by CR LF) with `name` as the caller's
// name on line 10.
std::string WithCallerName(const std::string& door_sys, const std::string& name);

}  // namespace hgp::testing
