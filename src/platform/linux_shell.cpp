/*
 * Runs the user's shell as a child process and waits for it to end, with the terminal given up
 * before the fork and taken back after the wait.
 */
#include "platform/linux_shell.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hgp::platform {

LinuxShell::LinuxShell(std::function<void()> suspend, std::function<void()> resume)
    : suspend_(std::move(suspend)), resume_(std::move(resume)) {}

void LinuxShell::RunInteractive() {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  if (suspend_) suspend_();
  // As system() does: ^C and ^\ typed in the shell are the shell's, not the door's.
  struct sigaction ignore {
  }, old_interrupt{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);
  const pid_t child = fork();
  if (child == 0) {
    // Ignored signals stay ignored across exec, so without this reset ^C would do nothing to
    // programs the shell starts.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGINT, &fallback, nullptr);
    sigaction(SIGQUIT, &fallback, nullptr);
    sigaction(SIGPIPE, &fallback, nullptr);
    execl(shell, shell, "-i", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Also reached when fork fails, so the signals and the terminal are restored either way.
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (resume_) resume_();
}

}  // namespace hgp::platform
