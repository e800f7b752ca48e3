/*
 * Drives a tmux server through its command line: the constructor starts it, the destructor kills
 * it, and both go through Tmux, which adds this pane's socket name. Reading is done by capturing
 * the screen afresh, from which Row cuts one line and Shows polls until a text appears.
 */
#include "support/platform/tmux_pane.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/platform/shell_command.hpp"

namespace hgp::testing {

namespace {
// Counts panes in this process; with the process id it keeps socket names apart between panes and
// between test programs running at once.
int panes = 0;
}  // namespace

TmuxPane::TmuxPane(const std::string& command, int rows, int columns)
    : socket_("hgp-pane-" + std::to_string(getpid()) + "-" + std::to_string(++panes)) {
  // The empty configuration keeps the machine's own tmux settings out. The command stands in
  // single quotes, so it must hold none itself.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " '" + command + "'");
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server 2>/dev/null");
}

std::string TmuxPane::Tmux(const std::string& arguments) const {
  return RunCommand("tmux -L " + socket_ + " " + arguments);
}

std::string TmuxPane::Capture(bool colours) const {
  return Tmux(colours ? "capture-pane -p -e" : "capture-pane -p");
}

// Row 2 of "ab\ncd\n": the newline at 2 puts start at 3, the next one is at 5, and substr(3, 2)
// gives "cd".
std::string TmuxPane::Row(int row) const {
  const std::string rows = Capture(false);
  size_t start = 0;
  for (int i = 1; i < row && start != std::string::npos; ++i) {
    start = rows.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return rows.substr(start, rows.find('\n', start) - start);
}

bool TmuxPane::Shows(int row, const std::string& text, int patience) const {
  return WaitFor([&] { return Row(row).find(text) != std::string::npos; },
                 std::chrono::milliseconds(patience));
}

bool TmuxPane::Installed() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

}  // namespace hgp::testing
