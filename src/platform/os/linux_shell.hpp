// The sysop's shell on Linux: $SHELL (or /bin/sh) run interactively on the sysop's
// console and nowhere else. The console becomes the shell's standard input, output and
// error, cooked and on its main screen while the shell runs; nothing else of the door's
// (the caller's line above all) reaches the shell.
#pragma once

#include <sys/types.h>

#include <functional>

#include "platform/pc/shell.hpp"

namespace hgp::platform {

class LinuxShell final : public Shell {
 public:
  // How long an interpreter that is told to stop (SIGHUP) has before it is killed.
  static constexpr int kStopGraceMilliseconds = 1000;

  // `console`: the sysop's terminal, not owned. `hand_over` gives the terminal up to
  // the shell showing a screen, `take_back` takes it again.
  LinuxShell(int console, std::function<void(const LocalScreen&)> hand_over,
             std::function<void()> take_back);
  ~LinuxShell() override { Stop(); }

  bool Available() const override;
  bool Start(const LocalScreen& shown) override;
  int WaitDescriptor() const override { return exit_descriptor_; }
  bool Running() override;
  void Stop() override;

 private:
  // The shell has been reaped: the terminal back to the door.
  void Finished();
  // Waits up to `milliseconds` for the shell to end; true when it has been reaped.
  bool Reaped(int milliseconds);

  int console_;
  std::function<void(const LocalScreen&)> hand_over_;
  std::function<void()> take_back_;
  pid_t child_ = -1;
  int exit_descriptor_ = -1;  // a pidfd
  // True when the console is the door's own controlling terminal: the shell then runs
  // as a process group of the door's session, in the terminal's foreground.
  bool in_door_session_ = false;
};

}  // namespace hgp::platform
