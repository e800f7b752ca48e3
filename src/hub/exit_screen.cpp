// The two ways a call ends in order: the exit screen, and the fatal-error screen for a
// call that met a failure nobody expected.
#include <string>

#include "call/probe_file.hpp"
#include "call/screen_file.hpp"
#include "call/version.hpp"
#include "call/wait_for_enter.hpp"
#include "hub/hub_screens.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::hub {

using platform::PcColour;

void ExitScreen(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  kit.ClearScreen();
  if (const std::optional<call::ProbedFile> screen = call::ReadIfPresent(
          call.files, call.door_path + "\\HGP-EXIT.ANS", call::kScreenFileLimit)) {
    call::ShowScreenBytes(kit, screen->bytes);
    kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
    call::WaitForEnter(kit, "Enter: ");
  }
  kit.ClearScreen();
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  kit.PrintLine("");
  kit.PrintLine(" Haggleport Version " + std::string(call::kVersionText) + ".");
  kit.PrintLine("");
  kit.PrintLine(" Please Wait While The BBS Reloads...");
  kit.Pause(1);
  kit.LeaveDoor();
}

void FatalErrorScreen(call::DoorCall& call, int error_number) {
  doorkit::DoorKit& kit = call.kit;
  try {
    kit.PrintLine("There has been a fatal error - error unknown. report to programmer");
    kit.PrintLine("Please tell your sysop the error code below and what you were doing.");
    kit.PrintLine("");
    kit.PrintLine("Error Code: " + std::to_string(error_number));
    kit.PrintLine("");
    kit.PrintText("Press Enter To Continue: ");
    call::WaitForEnter(kit, "", PcColour::kBlue, 0);
  } catch (const doorkit::DoorExit&) {
    throw;
  } catch (...) {
    // A second failure while reporting the first: the call still ends in order.
  }
  kit.LeaveDoor();
}

}  // namespace hgp::hub
