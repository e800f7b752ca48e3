#include "monitor/linux_console.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/door_error.hpp"
#include "platform/os/monotonic_time.hpp"
#include "platform/os/signals.hpp"
#include "platform/text/cp437.hpp"

namespace hgp::monitor {

namespace {

// Main screen back, colours reset, cursor shown: what every way out writes first.
constexpr std::string_view kEnterText = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view kLeaveText = "\x1b[0m\x1b[?25h\x1b[?1049l";

int OpenTerminal(const char* path) {
  int descriptor;
  do {
    descriptor = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

std::optional<ConsoleSetting> ParseConsoleSetting(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text == "auto") return ConsoleSetting{ConsoleSetting::Kind::kAuto, {}};
  if (text == "tty") return ConsoleSetting{ConsoleSetting::Kind::kTty, {}};
  if (text == "none") return ConsoleSetting{ConsoleSetting::Kind::kNone, {}};
  return ConsoleSetting{ConsoleSetting::Kind::kDevice, std::string(text)};
}

std::optional<TerminalIdentity> IdentityOf(int descriptor) {
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return std::nullopt;
  TerminalIdentity identity;
  identity.character_device = S_ISCHR(status.st_mode);
  identity.device_number = status.st_rdev;
  identity.file_system = status.st_dev;
  identity.inode = status.st_ino;
  // /dev/tty is a device of its own (5,0); the terminal behind it tells its number.
  unsigned int real_device = 0;
  if (identity.character_device && ioctl(descriptor, TIOCGDEV, &real_device) == 0) {
    identity.device_number = static_cast<dev_t>(real_device);
  }
  return identity;
}

bool SameTerminal(const TerminalIdentity& left, const TerminalIdentity& right) {
  if (left.character_device && right.character_device) {
    return left.device_number == right.device_number;
  }
  return left.file_system == right.file_system && left.inode == right.inode;
}

std::unique_ptr<LinuxConsole> LinuxConsole::Open(const ConsoleSetting& setting, int caller_line) {
  using Kind = ConsoleSetting::Kind;
  if (setting.kind == Kind::kNone) return nullptr;
  const char* path = setting.kind == Kind::kDevice ? setting.device.c_str() : "/dev/tty";
  const int descriptor = OpenTerminal(path);
  if (descriptor < 0) {
    if (setting.kind == Kind::kAuto) return nullptr;  // no controlling terminal: headless
    throw platform::ErrorFromErrno(errno, path);
  }
  std::unique_ptr<LinuxConsole> console(new LinuxConsole(descriptor, true));
  if (setting.kind == Kind::kAuto) {
    std::optional<TerminalIdentity> mine = IdentityOf(descriptor);
    std::optional<TerminalIdentity> line = IdentityOf(caller_line);
    // The caller's own terminal is theirs: drawing the sysop's screen on it would
    // garble the call.
    if (!mine || (line && SameTerminal(*mine, *line)) || !isatty(descriptor)) return nullptr;
  }
  if (!console->Start()) {
    if (setting.kind == Kind::kAuto) return nullptr;
    throw platform::ErrorFromErrno(errno, path);
  }
  return console;
}

std::unique_ptr<LinuxConsole> LinuxConsole::Adopt(int descriptor) {
  std::unique_ptr<LinuxConsole> console(new LinuxConsole(descriptor, false));
  if (!console->Start()) throw platform::ErrorFromErrno(errno, "console");
  return console;
}

LinuxConsole::LinuxConsole(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

LinuxConsole::~LinuxConsole() {
  Restore();
  if (owned_ && descriptor_ >= 0) close(descriptor_);
}

bool LinuxConsole::Start() {
  termios found{};
  if (tcgetattr(descriptor_, &found) != 0) return false;
  // The terminal is given back as the door found it, not as a program it was handed
  // over to (a shell that was killed, say) left it.
  if (!found_once_) saved_ = found;
  found_once_ = true;
  termios raw = saved_;
  cfmakeraw(&raw);
  // Reads never block: the keyboard takes what has come and the door waits in poll().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Registered before the terminal changes, so a signal in between still restores it.
  platform::RegisterTerminalRestore(descriptor_, saved_, kLeaveText);
  static const bool at_exit_registered = [] {
    // exit() from anywhere skips destructors; the terminal must come back all the same.
    std::atexit(platform::RestoreRegisteredTerminals);
    return true;
  }();
  (void)at_exit_registered;
  if (tcsetattr(descriptor_, TCSAFLUSH, &raw) != 0) {
    const int error = errno;
    platform::UnregisterTerminalRestore(descriptor_);
    errno = error;
    return false;
  }
  started_ = true;
  WriteAll(kEnterText);
  MeasureSize();
  return true;
}

void LinuxConsole::Restore() {
  if (!started_) return;
  started_ = false;
  if (!broken_) WriteAll(kLeaveText);
  tcsetattr(descriptor_, TCSAFLUSH, &saved_);
  platform::UnregisterTerminalRestore(descriptor_);
}

void LinuxConsole::HandOver(const platform::LocalScreen& shown) {
  if (!started_) return;
  Restore();
  // Each row put in its place, so the terminal's own line endings do not matter.
  std::string text = "\x1b[H\x1b[2J";
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    std::string cells = shown.RowText(row);
    while (!cells.empty() && (cells.back() == ' ' || cells.back() == '\0')) cells.pop_back();
    if (cells.empty()) continue;
    text += "\x1b[" + std::to_string(row) + ";1H";
    for (char cell : cells) text += platform::Cp437ToUtf8(static_cast<uint8_t>(cell));
  }
  text += "\x1b[" + std::to_string(shown.cursor_row()) + ";" +
          std::to_string(shown.cursor_column()) + "H";
  WriteAll(text);
}

bool LinuxConsole::Resume() {
  if (started_ || broken_) return started_;
  if (!Start()) return false;
  renderer_.Invalidate();
  drawn_once_ = false;
  return true;
}

void LinuxConsole::MeasureSize() {
  winsize size{};
  if (ioctl(descriptor_, TIOCGWINSZ, &size) == 0) {
    renderer_.Resize(size.ws_row, size.ws_col);
  } else {
    renderer_.Resize(0, 0);
  }
}

int LinuxConsole::Present(const platform::LocalScreen& screen, Redraw when) {
  if (!started_ || broken_) return -1;
  if (drawn_once_ && screen.version() == drawn_version_ && !footer_due_) {
    // Nothing new on the screen; a resize still needs a frame.
    const int rows_before = renderer_.rows(), columns_before = renderer_.columns();
    MeasureSize();
    if (rows_before == renderer_.rows() && columns_before == renderer_.columns()) return -1;
  }
  const int64_t now = platform::MonotonicMilliseconds();
  if (when == Redraw::kWhenDue && !pacer_.Due(now)) return pacer_.MillisecondsUntilDue(now);
  MeasureSize();
  const bool whole = renderer_.WholeScreenDue();
  std::string frame = renderer_.Render(screen);
  if ((whole || footer_due_) && renderer_.rows() > platform::LocalScreen::kRows) {
    // Below the screen, with the cursor and colours saved and put back around it, so
    // the renderer's idea of the terminal still holds.
    std::string footer = footer_.substr(0, static_cast<size_t>(renderer_.columns() - 1));
    for (char& c : footer) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    frame +=
        "\x1b"
        "7\x1b[" +
        std::to_string(platform::LocalScreen::kRows + 1) + ";1H\x1b[0m" + footer +
        "\x1b[K\x1b"
        "8";
  }
  footer_due_ = false;
  WriteAll(frame);
  pacer_.Drawn(now);
  drawn_version_ = screen.version();
  drawn_once_ = true;
  return -1;
}

void LinuxConsole::SetFooter(std::string text) {
  if (text == footer_) return;
  footer_ = std::move(text);
  footer_due_ = true;
}

void LinuxConsole::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd watched{descriptor_, POLLOUT, 0};
      poll(&watched, 1, 100);
    } else {
      broken_ = true;  // the terminal went away; the call goes on without it
    }
  }
}

}  // namespace hgp::monitor
