// The sysop's command interpreter, started from the door while the caller waits.
#pragma once

namespace hgp::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the interpreter on the sysop's terminal and returns when the sysop leaves it.
  virtual void RunInteractive() = 0;
};

// Where there is no sysop's terminal there is no shell to run.
class NoShell final : public Shell {
 public:
  void RunInteractive() override {}
};

}  // namespace hgp::platform
