// The errors a sysop must see, and where they go: every one to the system log at once,
// naming the node's directory; and to the sysop's own terminal (the console, else
// stderr) whenever that cannot be the caller's line. The caller's screens are not
// changed by any of it.
#pragma once

#include <string>
#include <string_view>

#include "monitor/linux_console.hpp"
#include "platform/os/system_log.hpp"

namespace hgp::startup {

class SysopReport {
 public:
  // `node_directory` is the directory the board started the door in: on a board with
  // several nodes, it tells which node the message is from.
  SysopReport(platform::SystemLog& log, std::string node_directory);

  // Logs `message` at once; keeps it for the sysop's terminal.
  void Error(const std::string& message);
  // What was kept since the last time, a line "haggleport: MESSAGE" each.
  std::string TakeForTerminal();

 private:
  platform::SystemLog& log_;
  std::string node_directory_;
  std::string kept_;
};

// The sysop's terminal for messages, while the door's own console is not drawing on it.
class SysopTerminal {
 public:
  // The console `console` names (a device, or /dev/tty when it is the sysop's), else
  // stderr; nothing when it would be the caller's line. `caller_may_be_on_stdio` is
  // true while the call comes, or may yet come, on standard input and output: then
  // their terminal, pipe or socket is the caller's.
  static SysopTerminal Choose(const monitor::ConsoleSetting& console, bool caller_may_be_on_stdio);
  // A console the door has open already (and keeps).
  static SysopTerminal OnConsole(int descriptor);

  SysopTerminal(SysopTerminal&& other) noexcept;
  SysopTerminal& operator=(SysopTerminal&&) = delete;
  ~SysopTerminal();

  bool present() const { return descriptor_ >= 0; }
  bool is_terminal() const;
  // Writes all of `text`, or as much as the terminal takes without waiting long.
  void Write(std::string_view text);

 private:
  SysopTerminal(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  int descriptor_ = -1;
  bool owned_ = false;
};

}  // namespace hgp::startup
