// The door's two settings, its home directory and the sysop's name, in HGP-CONF.CFG;
// and the first-run set-up that asks for them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "call/door_call.hpp"
#include "call/next_screen.hpp"
#include "call/probe_file.hpp"
#include "platform/files/files.hpp"

namespace hgp::startup {

inline constexpr std::string_view kConfigFile = "HGP-CONF.CFG";
// Two lines are read, a path and a name; whatever follows them is never looked at.
inline constexpr platform::ReadLimit kConfigReadLimit{64 * 1024,
                                                      platform::ReadLimit::Beyond::kLeft};

// The home directory as the set-up keeps an answer: outer blanks trimmed, one trailing
// backslash (or slash) dropped, trimmed again. Not yet upper-cased.
std::string HomeAnswer(std::string_view typed);

// Writes the six lines of HGP-CONF.CFG for a home and a sysop as the set-up took them;
// both are upper-cased here.
void WriteDoorConfig(platform::FileWriter& config, std::string_view home, std::string_view sysop);

// The directories a home needs, in the order they are made: the home, MESSAGES, ADDS.
std::array<std::string, 3> HomeDirectories(std::string_view home);

// Reads DoorPath and the sysop's name from the configuration's bytes (read with
// kConfigReadLimit), and decides whether the caller is the sysop.
void ReadDoorConfig(call::DoorCall& call, const call::ProbedFile& config);

// Asks for the home directory and the sysop's name, writes HGP-CONF.CFG, makes the
// home with its MESSAGES and ADDS, and ends the call through the exit screen.
call::NextScreen FirstRunSetup(call::DoorCall& call);

}  // namespace hgp::startup
