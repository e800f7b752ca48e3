// Every byte for the caller leaves through PrintText: to the line unchanged, then the
// same bytes through the local emulator onto the sysop's screen, then the call clock.
// The screen codes (colour, cursor, clear) are built here from the emulator's record of
// the caller's colour.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/output/emulator.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/text/control_bytes.hpp"
#include "platform/text/pc_colours.hpp"
#include "serial/serial_driver.hpp"

namespace hgp::doorkit {

// What the output path asks of the call watchdogs that sit above it.
class CallWatch {
 public:
  virtual ~CallWatch() = default;
  // Refreshes the time field and ends the call when the time is up.
  virtual void CallClock() = 0;
  // Redraws the sysop's status rows in full.
  virtual void DrawStatusArea() = 0;
  // Called when the line has not taken all that was sent: returns once it has, or ends
  // the call, keeping the watchdogs running meanwhile.
  virtual void WaitForLineOutput() = 0;
};

inline constexpr std::string_view kResetCode = "\x1b[0m";
inline constexpr std::string_view kBoldCode = "\x1b[1m";
// The reset, the clear and the cursor home: ANSI.SYS and BBS terminals home the cursor
// on ESC [2J, but xterm-type terminals (Linux consoles, PuTTY, a UTF-8 telnet through a
// board) clear and leave it where it was.
inline constexpr std::string_view kClearScreenCode = "\x1b[0m\x1b[2J\x1b[H";

class OutputPath {
 public:
  OutputPath(serial::SerialDriver& line, LocalEmulator& emulator, platform::LocalScreen& screen);
  void SetCallWatch(CallWatch* watch) { watch_ = watch; }

  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  void PrintUnclocked(std::string_view text);
  void SendRemote(std::string_view text);
  void RemoteBell();
  void LocalWrite(std::string_view text);
  void EraseBack(int count);
  void NewLines(int count);

  // Sends only the codes that take the caller from the current colour to the wanted one.
  void SetColour(platform::PcColour foreground, platform::PcColour background);
  void CursorTo(int row, int column);
  void ClearScreen();

 private:
  void RunCallClock();

  serial::SerialDriver& line_;
  LocalEmulator& emulator_;
  platform::LocalScreen& screen_;
  CallWatch* watch_ = nullptr;
};

// The ANSI code for a PC colour (value mod 8): foreground 30-37, background 40-47.
std::string ForegroundCode(int colour);
std::string BackgroundCode(int colour);

}  // namespace hgp::doorkit
