// The sysop's console on Linux: a terminal that shows the local screen and gives the
// local keyboard. Opened per --console, put in raw mode on its alternate screen, and
// given back as it was on every way out: destructor, exit(), a stop signal, a crash.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/console_renderer.hpp"
#include "monitor/frame_pacer.hpp"
#include "platform/pc/local_screen.hpp"

namespace hgp::monitor {

// What --console= names: auto (the controlling terminal unless it carries the call),
// tty (the controlling terminal, or fail), none (headless), or a device path.
struct ConsoleSetting {
  enum class Kind { kAuto, kTty, kNone, kDevice };
  Kind kind = Kind::kAuto;
  std::string device;  // kDevice only
};
// Empty for an empty text.
std::optional<ConsoleSetting> ParseConsoleSetting(std::string_view text);

// What makes two descriptors the same terminal: the device number of a character
// device (the real terminal's, even through /dev/tty), else the file itself.
struct TerminalIdentity {
  bool character_device = false;
  dev_t device_number = 0;  // st_rdev, or the tty's own device through TIOCGDEV
  dev_t file_system = 0;
  ino_t inode = 0;
};
std::optional<TerminalIdentity> IdentityOf(int descriptor);
bool SameTerminal(const TerminalIdentity& left, const TerminalIdentity& right);

// When a frame may be skipped for the frame rate, and when it may not.
enum class Redraw { kWhenDue, kNow };

class LinuxConsole {
 public:
  // Opens the console `setting` names. `caller_line` is the descriptor that carries the
  // call (-1 for none): auto never takes that terminal. Null when the door runs
  // headless; throws DoorError when a terminal named outright cannot be opened.
  static std::unique_ptr<LinuxConsole> Open(const ConsoleSetting& setting, int caller_line);
  // Takes over a terminal already open (not closed at the end).
  static std::unique_ptr<LinuxConsole> Adopt(int descriptor);

  ~LinuxConsole();
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  // The terminal's descriptor, for reading keys and for the door's wait.
  int descriptor() const { return descriptor_; }

  // Draws what changed on `screen` since the last frame. kWhenDue keeps to the frame
  // rate: a frame asked for too soon is left and drawn by a later call. Returns the
  // milliseconds until a left frame falls due, or -1 when the terminal shows the screen.
  int Present(const platform::LocalScreen& screen, Redraw when = Redraw::kWhenDue);

  // A line of plain text shown below the local screen when the terminal has a row to
  // spare (a monitor's note of who types); empty for none.
  void SetFooter(std::string text);

  // The terminal's size as last measured (80 by 25 when it cannot tell).
  int rows() const { return renderer_.rows(); }
  int columns() const { return renderer_.columns(); }

  // Puts the terminal back as it was found. Twice is harmless.
  void Restore();
  // Hands the terminal to another program (the sysop's shell): cooked again and on its
  // main screen, showing the text of `shown` (without its colours) with the cursor
  // where the screen has it. Resume takes it back, with the whole screen drawn again.
  void HandOver(const platform::LocalScreen& shown);
  bool Resume();

 private:
  LinuxConsole(int descriptor, bool owned);
  bool Start();
  void MeasureSize();
  void WriteAll(std::string_view bytes);

  int descriptor_;
  bool owned_;
  bool started_ = false;
  bool broken_ = false;  // a write failed: the terminal is gone, draw no more
  termios saved_{};      // as the door found the terminal
  bool found_once_ = false;
  ConsoleRenderer renderer_;
  FramePacer pacer_;
  uint64_t drawn_version_ = 0;
  bool drawn_once_ = false;
  std::string footer_;
  bool footer_due_ = false;
};

}  // namespace hgp::monitor
