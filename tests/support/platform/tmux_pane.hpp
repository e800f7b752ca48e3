// A real terminal for tests: a tmux pane running a command, on a tmux server of its own
// (each pane its own socket, so a new pane never meets a server the last one stopped),
// read back as text or with its colours, and typed into. Gone with the object.
#pragma once

#include <string>

namespace hgp::testing {

class TmuxPane {
 public:
  // Runs `command` (a shell command line) in a detached pane of `rows` by `columns`.
  TmuxPane(const std::string& command, int rows, int columns);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // What `tmux ARGUMENTS` prints, on this pane's server.
  std::string Tmux(const std::string& arguments) const;
  // The pane's rows, with SGR colour codes when `colours`.
  std::string Capture(bool colours) const;
  // One row, counted from 1, as text; empty past the last.
  std::string Row(int row) const;
  // Whether `text` shows on `row` within `patience` milliseconds.
  bool Shows(int row, const std::string& text, int patience = 15000) const;

  static bool Installed();

 private:
  std::string socket_;
};

}  // namespace hgp::testing
