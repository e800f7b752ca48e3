// The sysop's hot keys, read from the local keyboard only while an Alt key waits at the
// head of it: leave, hang up, chat, and give or take minutes.
#include "doorkit/control/door_kit.hpp"

namespace hgp::doorkit {

void DoorKit::SysopHotKeyCheck() {
  if (in_shell_ || !devices_.keyboard.AltHeld()) return;
  const int key = devices_.keyboard.BiosReadKey();
  const bool time_keys =
      settings_[setting::kSysopTimeKeys] == 1 && settings_[setting::kShowMinutes] != 0;
  switch (-key) {
    case platform::scan::kAltR:
    case platform::scan::kAltX:
      if (settings_[setting::kSysopMayLeave] == 1) LeaveDoor(ExitReason::kSysopReturn);
      break;
    case platform::scan::kAltH:
      HangUp();
      LeaveDoor(ExitReason::kSysopHangUp);
    case platform::scan::kAltJ:
      SysopShell();
      break;
    case platform::scan::kAltMinus:
      if (time_keys) kit_clock_.TakeMinute();
      break;
    case platform::scan::kAltEquals:
      if (time_keys) kit_clock_.GiveMinute();
      break;
    case platform::scan::kAltC:
      if (settings_[setting::kChatActive] == 0) SysopChat();
      break;
    default:
      break;  // any other key taken here is dropped
  }
}

}  // namespace hgp::doorkit
