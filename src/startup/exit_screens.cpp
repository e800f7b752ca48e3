// The two ways a call ends in order: the exit screen, and the fatal-error screen for a
// call that met a failure nobody expected.
#include <string>

#include "startup/door_call.hpp"
#include "startup/kit_tables.hpp"
#include "startup/probe_file.hpp"
#include "startup/screen_file.hpp"

namespace hgp::startup {

namespace {
// Waits for Enter in an invisible field of `length` characters.
void WaitForEnter(doorkit::DoorKit& kit, std::string_view prompt, int foreground, int length) {
  std::string answer;
  int background = 0;
  kit.InputLine(prompt, answer, foreground, background, length);
}
}  // namespace

NextScreen ExitScreen(DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  kit.ClearScreen();
  const std::string screen = call.door_path + "\\HGP-EXIT.ANS";
  if (ProbeFile(call.files, screen) == Presence::kPresent) {
    ShowScreenFile(kit, call.files, screen);
    kit.SetColour(7, 0);
    WaitForEnter(kit, "Enter: ", 0, 1);
  }
  kit.ClearScreen();
  kit.SetColour(7, 0);
  kit.PrintLine("");
  kit.PrintLine(" Haggleport Version " + std::string(kVersionText) + ".");
  kit.PrintLine("");
  kit.PrintLine(" Please Wait While The BBS Reloads...");
  kit.Pause(1);
  kit.LeaveDoor();
}

void FatalErrorScreen(DoorCall& call, int error_number) {
  doorkit::DoorKit& kit = call.kit;
  try {
    kit.PrintLine("There has been a fatal error - error unknown. report to programmer");
    kit.PrintLine("Please tell your sysop the error code below and what you were doing.");
    kit.PrintLine("");
    kit.PrintLine("Error Code: " + std::to_string(error_number));
    kit.PrintLine("");
    kit.PrintText("Press Enter To Continue: ");
    WaitForEnter(kit, "", 1, 0);
  } catch (const doorkit::DoorExit&) {
    throw;
  } catch (...) {
    // A second failure while reporting the first: the call still ends in order.
  }
  kit.LeaveDoor();
}

void RunScreens(DoorCall& call, NextScreen next) {
  for (;;) {
    switch (next.id) {
      case NextScreen::Id::kMainMenu:
        next = MainMenu(call);
        break;
      case NextScreen::Id::kHelp:
        next = HelpScreen(call);
        break;
      case NextScreen::Id::kExit:
        next = ExitScreen(call);
        break;
      // FIXME: the adverts and mail screens come next; until then the menu says so.
      case NextScreen::Id::kPostAdvert:
      case NextScreen::Id::kChooseArea:
      case NextScreen::Id::kDeleteAdvert:
      case NextScreen::Id::kReadMail:
        call.kit.PrintLine("");
        call.kit.PrintLine("That part of Haggleport is not open yet.");
        call.kit.Pause(2);
        next = {NextScreen::Id::kMainMenu};
        break;
    }
  }
}

}  // namespace hgp::startup
