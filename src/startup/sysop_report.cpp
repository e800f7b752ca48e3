/*
 * Carries error messages to the system log and to a terminal the sysop can read, while keeping
 * them off the caller's line. SysopReport logs a message at once and also keeps a copy, which
 * waits until someone takes the text and writes it out. SysopTerminal picks a descriptor once,
 * remembers whether it must close it, and writes with a bounded wait so that a stuck terminal
 * can't hold up the door for long.
 */
#include "startup/sysop_report.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace hgp::startup {

namespace {

constexpr std::string_view kProgram = "haggleport";
// A terminal that takes nothing for this long is not read by anybody.
constexpr int kWriteWaitMs = 1000;

// The same terminal, pipe, socket or file.
bool SameFile(int left, int right) {
  // A descriptor with no identity, a closed one for instance, matches nothing.
  const std::optional<monitor::TerminalIdentity> a = monitor::IdentityOf(left);
  const std::optional<monitor::TerminalIdentity> b = monitor::IdentityOf(right);
  return a && b && monitor::SameTerminal(*a, *b);
}

bool IsCallersLine(int descriptor, bool caller_may_be_on_stdio) {
  return caller_may_be_on_stdio &&
         (SameFile(descriptor, STDIN_FILENO) || SameFile(descriptor, STDOUT_FILENO));
}

int OpenForWriting(const char* path) {
  int descriptor;
  do {
    // O_NOCTTY keeps the opened device from becoming the door's controlling terminal. O_NONBLOCK
    // is what lets Write see EAGAIN and limit its wait, where a plain write could block without
    // end.
    descriptor = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

SysopReport::SysopReport(platform::SystemLog& log, std::string node_directory)
    : log_(log), node_directory_(std::move(node_directory)) {}

void SysopReport::Error(const std::string& message) {
  log_.Error("node " + node_directory_ + ": " + message);
  kept_ += std::string(kProgram) + ": " + message + "\n";
}

std::string SysopReport::TakeForTerminal() {
  // The swap empties kept_ as it hands the text over, so no message is shown twice.
  std::string kept;
  kept.swap(kept_);
  return kept;
}

SysopTerminal SysopTerminal::Choose(const monitor::ConsoleSetting& console,
                                    bool caller_may_be_on_stdio) {
  using Kind = monitor::ConsoleSetting::Kind;
  if (console.kind != Kind::kNone) {
    const bool named = console.kind == Kind::kDevice;
    const int descriptor = OpenForWriting(named ? console.device.c_str() : "/dev/tty");
    // auto takes the controlling terminal only when it is a terminal and not the
    // caller's; tty and a device are the sysop's word that the terminal is theirs.
    if (descriptor >= 0 &&
        (console.kind != Kind::kAuto ||
         (isatty(descriptor) && !IsCallersLine(descriptor, caller_may_be_on_stdio)))) {
      return SysopTerminal(descriptor, true);
    }
    // Opened but turned down as the caller's line or no terminal: it is closed here, and stderr is
    // tried next.
    if (descriptor >= 0) close(descriptor);
  }
  // stderr is often the same terminal or socket as standard output. Then -1 is kept, present() is
  // false and Write does nothing.
  if (IsCallersLine(STDERR_FILENO, caller_may_be_on_stdio)) return SysopTerminal(-1, false);
  return SysopTerminal(STDERR_FILENO, false);
}

SysopTerminal SysopTerminal::OnConsole(int descriptor) {
  return SysopTerminal(descriptor, false);
}

SysopTerminal::SysopTerminal(SysopTerminal&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_) {
  // The source gives up the descriptor, or its destructor would close the one this object now
  // uses.
  other.descriptor_ = -1;
  other.owned_ = false;
}

SysopTerminal::~SysopTerminal() {
  // stderr and a console opened elsewhere are not owned and stay open.
  if (owned_ && descriptor_ >= 0) close(descriptor_);
}

bool SysopTerminal::is_terminal() const {
  return descriptor_ >= 0 && isatty(descriptor_);
}

void SysopTerminal::Write(std::string_view text) {
  while (descriptor_ >= 0 && !text.empty()) {
    const ssize_t written = write(descriptor_, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{descriptor_, POLLOUT, 0};
      // The wait starts afresh after each part written, so a slow terminal still gets everything.
      // A full second without room, or a failed poll, drops the rest of the text.
      if (poll(&ready, 1, kWriteWaitMs) <= 0) return;
    } else {
      return;
    }
  }
}

}  // namespace hgp::startup
