/*
 * Starts the door in a child process and plays the people and the board around it. Start makes the
 * line, the console, the argument list and the environment, forks, and keeps the near ends;
 * RunChild turns the far ends into what the door inherits and then runs it. Text from the line and
 * the console gathers in two Streams, each with a mark that a successful wait moves forward.
 * WaitForExit or Kill reaps the child once, and the shared reaped_ flag keeps later calls away
 * from its process id. The destructor kills a door still running and closes what is left.
 */
#include "support/program/door_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/text/text.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/drop_files.hpp"

namespace hgp::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down and stops at 0, so less than a millisecond left already counts as expired to the
// callers that compare with 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Takes its reason from errno, so the value of the failed call must still be there.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A temporary file for what the child writes, read back with pread.
int TemporaryOutput() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("no temporary file for the door's output");
  // The duplicate keeps the file alive after fclose, though tmpfile has already removed its name.
  // Close-on-exec keeps this extra descriptor out of the door, which gets only the copy dup2
  // makes.
  const int descriptor = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  return descriptor;
}

// The file offset is shared with the child after fork. pread uses an offset of its own, so reading
// while the door still writes does not move the place of its next write. A descriptor of -1 reads
// as empty.
std::string ReadWhole(int descriptor) {
  std::string text;
  if (descriptor < 0) return text;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t count = pread(descriptor, buffer, sizeof buffer, offset);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

// A connected TCP pair over 127.0.0.1: ours, and the door's, both close-on-exec.
std::pair<int, int> ConnectLoopback() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the kernel picks a free one, and getsockname puts its number into
  // address for the connect below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    Fail("listen on 127.0.0.1");
  }
  // One thread can connect before it accepts, because the kernel completes the connection in the
  // listener's queue.
  const int ours = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ours < 0 || connect(ours, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(listener);
    Fail("connect to 127.0.0.1");
  }
  const int doors = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (doors < 0) Fail("accept");
  // Our key goes out at once; the door's own end is left as the door sets it.
  const int on = 1;
  setsockopt(ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return {ours, doors};
}

// A pseudo-terminal of 80 by 25, as a sysop's or a caller's terminal would be.
void OpenTerminal(int& master, int& slave, std::string& name) {
  char path[256];
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, path, nullptr, &size) != 0) Fail("openpty");
  // openpty has no close-on-exec option, so it is set afterwards. A door that inherited the master
  // would keep its own terminal from hanging up when the test closes its end.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  name = path;
}

// The descriptors the child is given, all made before fork.
struct ChildEnds {
  int input = -1;                              // becomes 0
  int output = -1;                             // becomes 1
  int kept = -1;                               // inherited as it is (the socket of --line=socket:N)
  const char* controlling_terminal = nullptr;  // opened after setsid() to become it
};

// In the child, between fork and exec: only async-signal-safe calls, and _exit on failure.
[[noreturn]] void RunChild(const DoorStart& start, const ChildEnds& ends, int errors, int output,
                           const std::vector<char*>& argv, const std::vector<char*>& envp,
                           const std::string& null_target) {
  // Holds the door back until the test writes a byte or the gate's last writer closes, since end
  // of file ends the wait too.
  if (start.start_gate >= 0) {
    char byte;
    while (read(start.start_gate, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (!start.device_directory.empty()) {
    // The mounts must be made private before the binds, or these could spread to the machine's own
    // namespace. A failure here has its own exit code, so a test can tell it from a fault in the
    // door.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("/dev/null", null_target.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(start.device_directory.c_str(), "/dev", nullptr, MS_BIND, nullptr) != 0) {
      _exit(kNoNamespace);
    }
  }
  if (start.standard_streams >= 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY, hence setsid first.
    // All three streams go to the terminal in this mode, so the two temporary files stay empty.
    if (setsid() < 0 || ioctl(start.standard_streams, TIOCSCTTY, 0) != 0) _exit(126);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (dup2(start.standard_streams, stream) < 0) _exit(126);
    }
  } else {
    if (ends.controlling_terminal != nullptr) {
      if (setsid() < 0) _exit(126);
      const int terminal = open(ends.controlling_terminal, O_RDWR);  // becomes the session's
      if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
      // The session keeps its controlling terminal after this close, and the process can still
      // reach it as /dev/tty.
      close(terminal);
    }
    if (dup2(errors, STDERR_FILENO) < 0) _exit(126);
    const int null_input = open("/dev/null", O_RDWR);
    if (null_input < 0) _exit(126);
    // Copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive the exec while their
    // originals close. Without a line on standard input the door reads end of file at once from
    // /dev/null.
    if (dup2(ends.input >= 0 ? ends.input : null_input, STDIN_FILENO) < 0 ||
        dup2(ends.output >= 0 ? ends.output : output, STDOUT_FILENO) < 0) {
      _exit(126);
    }
  }
  // Clears close-on-exec for this one descriptor, which keeps its number because the --line
  // argument names it.
  if (ends.kept >= 0 && fcntl(ends.kept, F_SETFD, 0) != 0) _exit(126);
  if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
  // Groups before user, because setuid gives up the right to change them. The chdir above still
  // runs with the starting user's rights.
  if (start.group && (setgroups(0, nullptr) != 0 || setgid(*start.group) != 0)) _exit(126);
  if (start.user && setuid(*start.user) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  // execve returns only on failure. 127 thus means the program could not be run, and 126 that a
  // step before it failed.
  _exit(127);
}

}  // namespace

// True means the stream is still open, not that bytes came: a timeout or an interrupted read gives
// true as well. False means there is no descriptor or the stream has ended, so callers can stop
// waiting.
bool DoorProcess::Stream::ReadSome(Duration timeout) {
  if (descriptor < 0 || closed) return false;
  pollfd watched{descriptor, POLLIN, 0};
  const int ready = poll(&watched, 1, static_cast<int>(timeout.count()));
  // A hang-up without data also makes poll return above 0; the read below then finds the end and
  // sets closed.
  if (ready <= 0) return true;
  char buffer[4096];
  const ssize_t count = read(descriptor, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (count <= 0) {
    closed = true;  // end of file, or EIO from a terminal nobody holds any more
    return false;
  }
  received.append(buffer, static_cast<size_t>(count));
  return true;
}

bool DoorProcess::Stream::ReadUntil(std::string_view text, Duration timeout) {
  return ReadUntilAny({text}, timeout).has_value();
}

// The earliest match in the received text wins, whatever the order of the list; at the same place
// the lower index does. With "Menu? Yes" from mark 0 and the texts {"Yes", "Menu"}, "Yes" is found
// at 6, then "Menu" at 0, so the answer is 1 and the mark moves to 4.
std::optional<size_t> DoorProcess::Stream::ReadUntilAny(const std::vector<std::string_view>& texts,
                                                        Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    std::optional<size_t> first;
    size_t first_at = std::string::npos;
    for (size_t i = 0; i < texts.size(); ++i) {
      // A text not found gives npos, which is not below first_at, so it can't be chosen.
      const size_t found = received.find(texts[i], mark);
      if (found < first_at) {
        first = i;
        first_at = found;
      }
    }
    if (first) {
      mark = first_at + texts[*first].size();
      return first;
    }
    // The buffer is searched before the clock is read, so even a zero timeout finds text that has
    // already come. When the wait fails the mark stays, and a later wait can still match the same
    // bytes.
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadSome(Duration(left))) return std::nullopt;
  }
}

// Builds both ends of the line and the console, then the words and the environment, and only then
// forks. Each descriptor made here is close-on-exec, so the door gets just those that RunChild
// passes on.
DoorProcess DoorProcess::Start(const DoorStart& start) {
  const int errors = TemporaryOutput();
  const int output = TemporaryOutput();

  // Our ends, and the child's.
  ChildEnds ends;
  std::vector<int> child_only;  // closed here once the child has them
  Stream line, console;
  int to_door = -1;
  std::string line_terminal, console_terminal;
  std::vector<std::string> words = {start.program};
  // With standard streams of the test's own, start.line is ignored and the socket case is taken.
  switch (start.standard_streams >= 0 ? LineKind::kSocket : start.line) {
    case LineKind::kSocket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
      // For a two-way line, to_door and line.descriptor are the same number; HangUp relies on
      // comparing them to close it once.
      line.descriptor = to_door = pair[0];
      ends.kept = pair[1];
      child_only.push_back(pair[1]);
      // On standard streams of the test's the socket stays unused: the board gives no --line.
      if (start.standard_streams < 0) words.push_back("--line=socket:" + std::to_string(pair[1]));
      break;
    }
    case LineKind::kTcpLoopback: {
      const auto [ours, doors] = ConnectLoopback();
      line.descriptor = to_door = ours;
      ends.kept = doors;
      child_only.push_back(doors);
      words.push_back("--line=socket:" + std::to_string(doors));
      break;
    }
    case LineKind::kNone:
      break;
    case LineKind::kGiven:
      // The door's end is not put in child_only, so it stays open in this process, while the
      // caller's end is closed by HangUp from now on. No --line word is added in this case.
      line.descriptor = to_door = start.caller_end;
      ends.kept = start.door_end;
      break;
    case LineKind::kStdioPipes: {
      int keys[2], screen[2];
      // Two one-way pipes: keys runs to the door's standard input, screen from its standard
      // output. Here to_door and line.descriptor differ, and both need closing.
      if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(screen, O_CLOEXEC) != 0) Fail("pipe");
      to_door = keys[1];
      line.descriptor = screen[0];
      ends.input = keys[0];
      ends.output = screen[1];
      child_only = {keys[0], screen[1]};
      words.push_back("--line=stdio");
      break;
    }
    case LineKind::kStdioPty: {
      int master, slave;
      OpenTerminal(master, slave, line_terminal);
      line.descriptor = to_door = master;
      // One slave serves both directions, so it goes into child_only once and is closed once.
      ends.input = ends.output = slave;
      child_only.push_back(slave);
      words.push_back("--line=stdio");
      break;
    }
  }
  switch (start.console) {
    case ConsoleKind::kNone:
      words.push_back("--console=none");
      break;
    case ConsoleKind::kDevice:
    case ConsoleKind::kControllingTerminal: {
      int master, slave;
      OpenTerminal(master, slave, console_terminal);
      close(slave);  // the door opens it by its name
      console.descriptor = master;
      if (start.console == ConsoleKind::kDevice) {
        words.push_back("--console=" + console_terminal);
      } else {
        // Only a pointer into console_terminal, so that string must not change before the fork.
        ends.controlling_terminal = console_terminal.c_str();
        words.push_back("--console=tty");
      }
      break;
    }
  }

  // Everything the child needs is built before fork, which leaves it only system calls.
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  // argv points into the strings of words, so nothing may be added to words from here on: growth
  // could move them.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment(start.environment);
  // The door's monitor socket goes in a runtime directory of this door's own, gone with
  // it, unless the test names one: no door of a test leaves a socket among the machine's.
  std::unique_ptr<TempDirectory> runtime;
  if (std::none_of(environment.begin(), environment.end(), [](const std::string& variable) {
        return variable.starts_with("XDG_RUNTIME_DIR=");
      })) {
    runtime = std::make_unique<TempDirectory>();
    // The directory was made by the test's user with access for its owner only, so a door that
    // runs as another user must own it to use it.
    if (start.user && chown(runtime->path().c_str(), *start.user, start.group.value_or(0)) != 0) {
      Fail("chown " + runtime->str());
    }
    environment.push_back("XDG_RUNTIME_DIR=" + runtime->str());
  }
  // The test's variables stand ahead of the inherited ones, and getenv takes the first match, so a
  // test's value wins over the machine's of the same name.
  if (start.clean_environment) {
    environment.emplace_back("PATH=/usr/bin:/bin");
  } else {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      environment.emplace_back(*variable);
    }
  }
  // As with argv, the pointers lead into environment, which must be complete by now.
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string null_target = start.device_directory + "/null";

  const pid_t pid = fork();
  if (pid < 0) {
    // The closes below may overwrite errno, which Fail needs for its message.
    const int error = errno;
    for (int descriptor : child_only) close(descriptor);
    close(errors);
    close(output);
    errno = error;
    Fail("fork");
  }
  if (pid == 0) RunChild(start, ends, errors, output, argv, envp, null_target);
  // While this process held the child's ends too, the line would not reach end of file when the
  // door exits.
  for (int descriptor : child_only) close(descriptor);
  DoorProcess door(pid, to_door, std::move(line), std::move(console), errors, output);
  door.line_terminal_ = line_terminal;
  door.console_terminal_ = console_terminal;
  door.runtime_ = std::move(runtime);
  return door;
}

// Descriptors are plain numbers, so moving copies them. The source is then set to -1 and marked
// reaped, or its destructor would kill the door and close what the new object uses.
DoorProcess::DoorProcess(DoorProcess&& other) noexcept
    : pid_(other.pid_),
      to_door_(other.to_door_),
      line_(std::move(other.line_)),
      console_(std::move(other.console_)),
      errors_(other.errors_),
      output_(other.output_),
      reaped_(other.reaped_),
      wait_status_(other.wait_status_),
      peak_memory_kb_(other.peak_memory_kb_),
      cpu_seconds_(other.cpu_seconds_),
      line_terminal_(std::move(other.line_terminal_)),
      console_terminal_(std::move(other.console_terminal_)),
      runtime_(std::move(other.runtime_)) {
  other.pid_ = -1;
  other.to_door_ = -1;
  other.line_.descriptor = -1;
  other.console_.descriptor = -1;
  other.errors_ = -1;
  other.output_ = -1;
  other.reaped_ = true;
}

// The door is killed first; runtime_ is destroyed after this body, so its directory goes only when
// the door no longer runs.
DoorProcess::~DoorProcess() {
  Kill();
  HangUp();
  if (console_.descriptor >= 0) close(console_.descriptor);
  if (errors_ >= 0) close(errors_);
  if (output_ >= 0) close(output_);
}

void DoorProcess::Kill() {
  // kill with 0 or a negative number would signal whole groups of processes, and the id of a
  // reaped child may already belong to another process.
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  // Reaps the child so that no zombie stays; the status is dropped, and wait_status_ is left as it
  // was.
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
}

namespace {
void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty() && descriptor >= 0) {
    // write may take only part of the bytes, so the loop drops what was sent and goes on with the
    // rest.
    const ssize_t sent = write(descriptor, bytes.data(), bytes.size());
    if (sent < 0) {
      if (errno == EINTR) continue;
      return;  // the door has gone; what it sent still reads back
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}
}  // namespace

void DoorProcess::Send(std::string_view bytes) {
  WriteAll(to_door_, bytes);
}

void DoorProcess::ConsoleSend(std::string_view bytes) {
  WriteAll(console_.descriptor, bytes);
}

bool DoorProcess::ReadUntil(std::string_view text, Duration timeout) {
  return line_.ReadUntil(text, timeout);
}

std::optional<size_t> DoorProcess::ReadUntilAny(const std::vector<std::string_view>& texts,
                                                Duration timeout) {
  return line_.ReadUntilAny(texts, timeout);
}

bool DoorProcess::ConsoleReadUntil(std::string_view text, Duration timeout) {
  return console_.ReadUntil(text, timeout);
}

// Gathers everything into received without moving the mark, so the waits can still search it
// afterwards. False means the time ran out, or there is no line and its end was not seen earlier.
bool DoorProcess::ReadToEnd(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!line_.closed && line_.descriptor >= 0) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    line_.ReadSome(Duration(left));
  }
  return line_.closed;
}

bool DoorProcess::ConsoleReadToEnd(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!console_.closed && console_.descriptor >= 0) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    console_.ReadSome(Duration(left));
  }
  return console_.closed;
}

// Closes a shared descriptor once and separate ones both. The -1 left behind makes a second call
// harmless, and the received text stays readable.
void DoorProcess::HangUp() {
  if (to_door_ >= 0 && to_door_ != line_.descriptor) close(to_door_);
  if (line_.descriptor >= 0) close(line_.descriptor);
  to_door_ = -1;
  line_.descriptor = -1;
}

// The new Stream starts with no text, mark 0 and not closed, so waits see only the new line. The
// descriptor belongs to this object from here on.
void DoorProcess::AdoptLine(int descriptor) {
  HangUp();
  line_ = Stream{};
  line_.descriptor = to_door_ = descriptor;
}

// Polls about every 5 ms and gives the exit code only for a normal exit. A death by signal, a
// timeout (which kills the door) and a child already reaped all give nullopt, so a second call
// does not repeat the first one's code.
std::optional<int> DoorProcess::WaitForExit(Duration timeout, Drain drain) {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      reaped_ = true;
      wait_status_ = status;
      // Linux gives ru_maxrss in kilobytes.
      peak_memory_kb_ = usage.ru_maxrss;
      // User and system time together: 1 s 250000 us and 0 s 500000 us make 1 + 0.75 = 1.75.
      cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    if (MillisecondsLeft(deadline) == 0) {
      Kill();
      return std::nullopt;
    }
    // Reading while waiting keeps the door from blocking on a full line. Once the line has closed
    // ReadSome returns at once, so the loop sleeps instead of spinning.
    if (drain == Drain::kYes && line_.descriptor >= 0 && !line_.closed) {
      line_.ReadSome(Duration(5));
    } else {
      usleep(5000);
    }
  }
}

std::string DoorProcess::ErrorOutput() const {
  return ReadWhole(errors_);
}

std::string DoorProcess::StandardOutput() const {
  return ReadWhole(output_);
}

// Lays out a home the door can start from: its configuration, the two directories, the screens and
// a DOOR.SYS with the given minutes.
void MakeConfiguredHome(const TempDirectory& home, const std::filesystem::path& screens,
                        int minutes) {
  home.Write("HGP-CONF.CFG", platform::UpperCase(home.str()) + "\r\nTHE HARBOUR MASTER\r\n\r\n");
  std::filesystem::create_directories(home.path() / "MESSAGES");
  std::filesystem::create_directories(home.path() / "ADDS");
  for (const auto& entry : std::filesystem::directory_iterator(screens)) {
    // The comparison is exact, so a file ending in .ans is not copied.
    if (entry.path().extension() == ".ANS") {
      std::filesystem::copy_file(entry.path(), home.path() / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  home.Write("DOOR.SYS", DoorSysFile({.minutes = std::to_string(minutes)}));
}

}  // namespace hgp::testing
