/*
 * Starts a door program as a child process and plays its caller over a Unix socket pair. Start
 * prepares the words and environment and forks; RunChild sets up descriptors, directory and
 * identity and then execs, while the parent keeps the other end and a temporary file that takes
 * the child's stderr. Bytes read from the line pile up in received_, and mark_ is the offset where
 * the next search begins. WaitForExit or Kill collects the child once, and reaped_ stops it from
 * being signalled or waited for again.
 */
#include "support/door_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace hgp::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because poll takes a negative timeout as no limit at all. Less than one whole
// millisecond left also counts as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child, between fork and exec: only async-signal-safe calls, and _exit on failure.
[[noreturn]] void RunChild(const DoorStart& start, int line, int errors,
                           const std::vector<char*>& argv, const std::vector<char*>& envp) {
  if (start.start_gate >= 0) {
    char byte;
    while (read(start.start_gate, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // dup2 leaves close-on-exec off the copy, so stderr survives execve. A failed setup exits with
  // 126 and a failed execve with 127, and WaitForExit returns these like any status of the door's
  // own.
  if (dup2(errors, STDERR_FILENO) < 0) _exit(126);
  const int null_input = open("/dev/null", O_RDWR);
  if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0 || dup2(null_input, STDOUT_FILENO) < 0) {
    _exit(126);
  }
  // Both ends were made close-on-exec, and this lifts it for the door's end alone. The caller's
  // end still closes at execve; held open inside the door, it would hide a HangUp from it.
  if (fcntl(line, F_SETFD, 0) != 0) _exit(126);  // the door's line is inherited
  if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
  // Groups go first: once setuid has given up root, setgroups and setgid would be refused.
  if (start.group && (setgroups(0, nullptr) != 0 || setgid(*start.group) != 0)) _exit(126);
  if (start.user && setuid(*start.user) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

}  // namespace

DoorProcess DoorProcess::Start(const DoorStart& start) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  }
  std::FILE* error_file = std::tmpfile();
  if (error_file == nullptr) throw std::runtime_error("no temporary file for stderr");
  const int errors = fcntl(fileno(error_file), F_DUPFD_CLOEXEC, 0);
  std::fclose(error_file);

  // Everything the child needs is built before fork, which leaves it only system calls.
  std::vector<std::string> words = {start.program, "--line=socket:" + std::to_string(pair[1]),
                                    "--console=none"};
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The pairs from `start` come before the inherited ones, so a getenv that takes the first match
  // prefers them.
  std::vector<std::string> environment(start.environment);
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(pair[0]);
    close(pair[1]);
    close(errors);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) RunChild(start, pair[1], errors, argv, envp);
  // If the parent kept a copy of the door's end, recv would not report the end of the stream when
  // the door closes its own.
  close(pair[1]);
  return DoorProcess(pid, pair[0], errors);
}

DoorProcess::DoorProcess(DoorProcess&& other) noexcept
    : pid_(other.pid_),
      line_(other.line_),
      errors_(other.errors_),
      line_closed_(other.line_closed_),
      reaped_(other.reaped_),
      received_(std::move(other.received_)),
      mark_(other.mark_) {
  other.pid_ = -1;
  other.line_ = -1;
  other.errors_ = -1;
  other.reaped_ = true;
}

DoorProcess::~DoorProcess() {
  Kill();
  if (line_ >= 0) close(line_);
  if (errors_ >= 0) close(errors_);
}

void DoorProcess::Kill() {
  // kill with a pid of 0 or -1 would reach a whole set of processes, and a collected pid may
  // already belong to another one.
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
}

void DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && line_ >= 0) {
    // A stream socket may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error instead of a SIGPIPE that could end the test.
    const ssize_t sent = send(line_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return;  // the door has gone; what it sent still reads back
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

bool DoorProcess::ReadSome(Duration timeout) {
  if (line_ < 0 || line_closed_) return false;
  pollfd watched{line_, POLLIN, 0};
  const int ready = poll(&watched, 1, static_cast<int>(timeout.count()));
  // A timeout or an interrupted poll is not a closed line: true sends the caller back to its own
  // deadline check.
  if (ready <= 0) return true;
  char buffer[4096];
  const ssize_t count = recv(line_, buffer, sizeof buffer, 0);
  if (count < 0 && errno == EINTR) return true;
  if (count <= 0) {
    line_closed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<size_t>(count));
  return true;
}

bool DoorProcess::ReadUntil(std::string_view text, Duration timeout) {
  return ReadUntilAny({text}, timeout).has_value();
}

std::optional<size_t> DoorProcess::ReadUntilAny(const std::vector<std::string_view>& texts,
                                                Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    std::optional<size_t> first;
    size_t first_at = std::string::npos;
    for (size_t i = 0; i < texts.size(); ++i) {
      const size_t found = received_.find(texts[i], mark_);
      // The earliest position wins, whatever the order of the list, and npos is not below
      // first_at, so absent texts drop out. With "Name: Enter: " received and mark_ at 0, the
      // texts {"Enter: ", "Name: "} are found at 6 and 0: index 1 is returned and mark_ becomes 6.
      if (found < first_at) {
        first = i;
        first_at = found;
      }
    }
    if (first) {
      mark_ = first_at + texts[*first].size();
      return first;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadSome(Duration(left))) return std::nullopt;
  }
}

bool DoorProcess::ReadToEnd(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!line_closed_) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    ReadSome(Duration(left));
  }
  return true;
}

void DoorProcess::HangUp() {
  if (line_ >= 0) close(line_);
  line_ = -1;
}

std::optional<int> DoorProcess::WaitForExit(Duration timeout) {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    if (MillisecondsLeft(deadline) == 0) {
      Kill();
      return std::nullopt;
    }
    // Keep the line drained meanwhile, so a door still writing is never stuck on us.
    if (line_ >= 0 && !line_closed_) {
      ReadSome(Duration(5));
    } else {
      usleep(5000);
    }
  }
}

std::string DoorProcess::ErrorOutput() const {
  std::string text;
  if (errors_ < 0) return text;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    // The child's stderr shares this file's position, so a plain read would move the place where
    // the door writes next; pread leaves it alone.
    const ssize_t count = pread(errors_, buffer, sizeof buffer, offset);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

std::string WithCallerName(const std::string& door_sys, const std::string& name) {
  std::string result;
  size_t start = 0;
  // With `<=`, the empty rest after a final CR LF still counts as a line: nine ended lines get the
  // name as the tenth, and a shorter file comes back unchanged.
  for (int line = 1; start <= door_sys.size(); ++line) {
    size_t end = door_sys.find("\r\n", start);
    const bool last = end == std::string::npos;
    if (last) end = door_sys.size();
    result += line == 10 ? name : door_sys.substr(start, end - start);
    if (last) break;
    result += "\r\n";
    start = end + 2;
  }
  return result;
}

}  // namespace hgp::testing
