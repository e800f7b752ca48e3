// The screens every call passes through: the main menu, the hub it comes back to, its
// help screen, and the two ways a call ends in order.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::hub {

// The menu picture with its overlays; waits for one of the menu's keys.
call::NextScreen MainMenu(call::DoorCall& call);
call::NextScreen HelpScreen(call::DoorCall& call);
// Ends the call.
[[noreturn]] void ExitScreen(call::DoorCall& call);
// Ends a call that met an unexpected failure, showing its error number.
[[noreturn]] void FatalErrorScreen(call::DoorCall& call, int error_number);

}  // namespace hgp::hub
