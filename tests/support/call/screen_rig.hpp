// One screen of the door run on its own, the way the screen loop would start it: the
// kit started on a still clock and a scripted line, the home in memory (DoorHome), the
// caller's record, and the call's shared state. A test says what the caller types and
// reads back what the screen handed on, what the caller saw and what the files hold.
//
//   ScreenRig rig;
//   rig.home.Add("HGPAREAS.CFG", "For Sale\r\n");
//   rig.Types("1\r");
//   EXPECT_EQ(rig.Run(ChooseAreaToBrowse), call::NextScreen(call::Browse{"001", 0}));
//   EXPECT_THAT(rig.sent(), HasSubstr("01. "));
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "call/caller_record.hpp"
#include "call/door_call.hpp"
#include "call/next_screen.hpp"
#include "doorkit/control/door_kit.hpp"
#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/local_screen.hpp"
#include "serial/serial_driver.hpp"
#include "support/call/door_home.hpp"
#include "support/platform/fixed_wall_clock.hpp"
#include "support/platform/still_clock.hpp"
#include "support/serial/scripted_line.hpp"

namespace hgp::testing {

class ScreenRig {
 public:
  // A remote caller named `caller_name` (alias the same) with caller number 001, in
  // the home DoorHome makes (DoorPath /SRV/BBS/HGPORT, sysop JOHN SMITH).
  explicit ScreenRig(std::string_view caller_name = "Jane Doe");

  // The caller's next keys, typed when the screen next waits (see ScriptedLine).
  ScreenRig& Types(std::string_view keys);

  // Starts the kit and runs `screen` once, in `start_directory`;
  // what it handed on, or nothing when the call ended inside it (exit_reason() says
  // how: the exit screen, a hang-up once the keys ran out, ...).
  std::optional<call::NextScreen> Run(
      const std::function<call::NextScreen(call::DoorCall&)>& screen);

  DoorHome home;
  call::CallerRecord caller;
  // Set in the call's shared state when Run starts.
  std::string door_path = "/SRV/BBS/HGPORT";
  std::string sysop_name = "JOHN SMITH";
  bool quiet_menu = false;
  FixedWallClock wall_clock;  // 05-17-2024 14:00:00 unless a test sets it
  std::string start_directory = std::string(DoorHome::kHome);  // a host path

  // Everything the caller was sent, from the screen's start (the kit's own start-up
  // codes are left out).
  const std::string& sent() const { return line_.sent(); }
  // The caller's screen as the local mirror shows it, row by row from 1.
  std::string Row(int row) const;
  const platform::LocalScreen& screen() const { return screen_; }
  std::optional<doorkit::ExitReason> exit_reason() const { return exit_reason_; }
  // Seconds of still-clock time the screen spent, its pauses included.
  double ElapsedSeconds() const;
  // Seconds of still-clock time from the send that ended the first `text` sent to the
  // screen's end: the pause after a notice. Fails the test when the text was never sent.
  double SecondsAfter(std::string_view text) const;

 private:
  StillClock clock_;
  platform::LocalScreen screen_;
  platform::NoKeyboard keyboard_;
  ScriptedLine line_;
  serial::SerialDriver serial_;
  std::optional<doorkit::ExitReason> exit_reason_;
  uint64_t started_at_ = 0;
  uint64_t ended_at_ = 0;
};

}  // namespace hgp::testing
