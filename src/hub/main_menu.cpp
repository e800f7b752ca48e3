// The hub of a call: the menu picture with its two overlays, and the six keys.
#include <string>

#include "call/probe_file.hpp"
#include "call/screen_file.hpp"
#include "call/version.hpp"
#include "call/wait_for_enter.hpp"
#include "hub/hub_screens.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::hub {

using platform::PcColour;

namespace {

struct MenuKey {
  char key;  // upper case; the caller's key is upper-cased before it is looked up
  call::NextScreen next;
};

// What each menu key starts, one row a key.
// clang-format off
const MenuKey kMenuKeys[] = {
    {'A', call::PostAdvert{}},
    {'V', call::ChooseAreaToBrowse{}},
    {'D', call::DeleteByNumber{}},
    {'H', call::Help{}},
    {'Q', call::Exit{}},
    {'C', call::ReadMail{}},
};
// clang-format on

}  // namespace

call::NextScreen MainMenu(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  call.files.ChangeDirectory(call.door_path);
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  kit.ClearScreen();
  kit.PurgeInput();
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-MENU.ANS");
  if (call::ProbeFile(call.files, "HGP-QIET.USR") == call::Presence::kPresent) {
    call.quiet_menu = true;
  }
  if (!call.quiet_menu) {
    kit.SetColour(PcColour::kLightGreen, PcColour::kBlue);
    kit.CursorTo(8, 37);
    kit.PrintText(std::string(call::kVersionText) + ".");
    if (call.caller.SysopMode) {
      kit.SetColour(PcColour::kLightGreen, PcColour::kBlack);
      kit.CursorTo(20, 1);
      kit.PrintText("Note: Haggleport Is Operating In SysOp Mode.");
    }
  }
  for (;;) {
    const std::string key = platform::UpperCase(kit.PollKey());
    if (key.size() != 1) continue;
    for (const MenuKey& row : kMenuKeys) {
      if (row.key == key[0]) return row.next;
    }
    // Not a menu key: dropped.
  }
}

call::NextScreen HelpScreen(call::DoorCall& call) {
  call::ShowScreenFile(call.kit, call.files, call.door_path + "\\HGP-HELP.ANS");
  call::WaitForEnter(call.kit, "");
  return call::MainMenu{};
}

}  // namespace hgp::hub
