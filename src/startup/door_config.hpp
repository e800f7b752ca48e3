// The door's two settings, its home directory and the sysop's name, in HGP-CONF.CFG;
// and the first-run set-up that asks for them.
#pragma once

#include "startup/door_call.hpp"

namespace hgp::startup {

inline constexpr std::string_view kConfigFile = "HGP-CONF.CFG";

// Reads DoorPath and the sysop's name, and decides whether the caller is the sysop.
void ReadDoorConfig(DoorCall& call);

// Asks for the home directory and the sysop's name, writes HGP-CONF.CFG, makes the
// home with its MESSAGES and ADDS, and ends the call through the exit screen.
NextScreen FirstRunSetup(DoorCall& call);

}  // namespace hgp::startup
