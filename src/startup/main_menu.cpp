// The hub of a call: the menu picture with its two overlays, and the six keys.
#include <string>

#include "startup/door_call.hpp"
#include "startup/kit_tables.hpp"
#include "startup/probe_file.hpp"
#include "startup/screen_file.hpp"

namespace hgp::startup {

// Draws the menu once, then polls until one of the six letters arrives. The chosen screen is
// handed back as an id and not called from here, so this function has ended before the next screen
// starts.
NextScreen MainMenu(DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  call.files.ChangeDirectory(call.door_path);
  kit.SetColour(7, 0);
  kit.ClearScreen();
  kit.PurgeInput();
  ShowScreenFile(kit, call.files, call.door_path + "\\HGP-MENU.ANS");
  // The marker file can only switch the quiet menu on. Without it the flag keeps the value the
  // call already had.
  if (ProbeFile(call.files, "HGP-QIET.USR") == Presence::kPresent) call.quiet_menu = true;
  if (!call.quiet_menu) {
    kit.SetColour(10, 1);
    kit.CursorTo(8, 37);
    kit.PrintText(std::string(kVersionText) + ".");
    if (call.caller.SysopMode) {
      kit.SetColour(10, 0);
      kit.CursorTo(20, 1);
      kit.PrintText("Note: Haggleport Is Operating In SysOp Mode.");
    }
  }
  for (;;) {
    const std::string key = UpperCase(kit.PollKey());
    // Only a single-character result reaches the switch, which also makes key[0] valid; an empty
    // or longer one polls again.
    if (key.size() != 1) continue;
    switch (key[0]) {
      case 'A':
        return {NextScreen::Id::kPostAdvert};
      case 'V':
        return {NextScreen::Id::kChooseArea};
      case 'D':
        return {NextScreen::Id::kDeleteAdvert};
      case 'H':
        return {NextScreen::Id::kHelp};
      case 'Q':
        return {NextScreen::Id::kExit};
      case 'C':
        return {NextScreen::Id::kReadMail};
      default:
        break;  // not a menu key: dropped
    }
  }
}

NextScreen HelpScreen(DoorCall& call) {
  ShowScreenFile(call.kit, call.files, call.door_path + "\\HGP-HELP.ANS");
  std::string answer;
  int foreground = 0, background = 0, length = 1;
  // The answer is not looked at: whatever ends the input leads back to the menu.
  call.kit.InputLine("", answer, foreground, background, length);
  return {NextScreen::Id::kMainMenu};
}

}  // namespace hgp::startup
