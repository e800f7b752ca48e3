#include "platform/os/linux_shell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/os/signals.hpp"

namespace hgp::platform {

namespace {

// Runs `change` with SIGTTOU held: a process in the background of its terminal (the
// door while the shell has the terminal) may then still give the terminal's foreground
// to a process group, instead of being stopped for trying.
template <typename Change>
void WithoutTtou(Change change) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  change();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// In the child, between fork and exec: system calls only, _exit on failure.
[[noreturn]] void RunShellChild(int console, bool in_door_session, const char* shell) {
  if (in_door_session) {
    // A process group of its own in the terminal's foreground, as a job-control shell
    // makes each job: ^C and ^Z typed in the shell go to the shell, not to the door.
    setpgid(0, 0);
    WithoutTtou([&] { tcsetpgrp(console, getpid()); });
  } else {
    // A terminal that is not the door's: the shell's own session, with the terminal as
    // its controlling terminal where no other session holds it.
    setsid();
    ioctl(console, TIOCSCTTY, 0);
  }
  // The console becomes 0, 1 and 2; every other descriptor is closed, so nothing of
  // the call (the caller's line, the door's files) reaches the shell even where a
  // descriptor was opened without close-on-exec.
  if (console <= STDERR_FILENO) console = fcntl(console, F_DUPFD, STDERR_FILENO + 1);
  if (console < 0 || dup2(console, STDIN_FILENO) < 0 || dup2(console, STDOUT_FILENO) < 0 ||
      dup2(console, STDERR_FILENO) < 0) {
    _exit(126);
  }
  close_range(STDERR_FILENO + 1, UINT_MAX, 0);
  ResetSignalsForProgram();
  execl(shell, shell, "-i", static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

LinuxShell::LinuxShell(int console, std::function<void(const LocalScreen&)> hand_over,
                       std::function<void()> take_back)
    : console_(console), hand_over_(std::move(hand_over)), take_back_(std::move(take_back)) {}

bool LinuxShell::Available() const {
  return console_ >= 0 && isatty(console_) == 1;
}

bool LinuxShell::Start(const LocalScreen& shown) {
  if (!Available() || child_ > 0) return false;
  const char* variable = std::getenv("SHELL");
  const std::string shell = variable != nullptr && *variable != '\0' ? variable : "/bin/sh";
  in_door_session_ = tcgetsid(console_) == getsid(0);
  if (hand_over_) hand_over_(shown);
  const pid_t child = fork();
  if (child < 0) {
    if (take_back_) take_back_();
    return false;
  }
  if (child == 0) RunShellChild(console_, in_door_session_, shell.c_str());
  child_ = child;
  if (in_door_session_) {
    // Done in both processes, so neither waits for the other.
    setpgid(child, child);
    WithoutTtou([&] { tcsetpgrp(console_, child); });
  }
  // A descriptor that turns readable when the shell ends (close-on-exec by itself); the
  // system call itself, as the C library's wrapper is missing from some versions.
  exit_descriptor_ = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  return true;
}

bool LinuxShell::Reaped(int milliseconds) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_ || (done < 0 && errno == ECHILD)) return true;
    if (milliseconds <= 0) return false;
    const int slice = exit_descriptor_ >= 0 ? milliseconds : 10;
    pollfd watched{exit_descriptor_, POLLIN, 0};
    poll(&watched, exit_descriptor_ >= 0 ? 1 : 0, slice);
    milliseconds -= slice;
  }
}

bool LinuxShell::Running() {
  if (child_ <= 0) return false;
  if (!Reaped(0)) return true;
  Finished();
  return false;
}

void LinuxShell::Stop() {
  if (child_ <= 0) return;
  const pid_t group = child_;
  // The job in the terminal's foreground, when the shell ran one there: a hang-up
  // reaches it as a terminal's would.
  pid_t foreground = -1;
  if (in_door_session_) foreground = tcgetpgrp(console_);
  if (foreground == getpgrp()) foreground = -1;
  for (pid_t target : {group, foreground}) {
    if (target <= 0) continue;
    killpg(target, SIGHUP);
    killpg(target, SIGCONT);  // a stopped process sees the SIGHUP only once it runs
  }
  Reaped(kStopGraceMilliseconds);
  // Whatever of the group is left, the shell included if it did not go.
  for (pid_t target : {group, foreground}) {
    if (target > 0) killpg(target, SIGKILL);
  }
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  Finished();
}

void LinuxShell::Finished() {
  child_ = -1;
  if (exit_descriptor_ >= 0) close(exit_descriptor_);
  exit_descriptor_ = -1;
  if (in_door_session_) WithoutTtou([&] { tcsetpgrp(console_, getpgrp()); });
  if (take_back_) take_back_();
}

}  // namespace hgp::platform
