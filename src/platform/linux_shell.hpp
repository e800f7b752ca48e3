// The sysop's shell on Linux: $SHELL (or /bin/sh) on the console, with the console
// handed back to cooked mode while it runs.
#pragma once

#include <functional>

#include "platform/shell.hpp"

namespace hgp::platform {

class LinuxShell final : public Shell {
 public:
  // `suspend` gives the terminal back to the shell, `resume` takes it again.
  LinuxShell(std::function<void()> suspend, std::function<void()> resume);
  void RunInteractive() override;

 private:
  std::function<void()> suspend_;
  std::function<void()> resume_;
};

}  // namespace hgp::platform
