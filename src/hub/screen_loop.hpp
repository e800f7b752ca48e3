// The one loop that runs the call's screens: the only place that knows every screen.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::hub {

// Runs screens from `first` until one of them ends the call.
[[noreturn]] void RunScreens(call::DoorCall& call, call::NextScreen first);

}  // namespace hgp::hub
