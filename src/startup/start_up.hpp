// The road of a call from the caller's record to the main menu: the kit started with
// the door's tables, the set-up or the configuration, the optional start-up screen,
// the registry and the lock-out list.
#pragma once

#include "call/caller_record.hpp"
#include "call/door_call.hpp"
#include "call/next_screen.hpp"
#include "doorkit/control/door_kit.hpp"
#include "platform/files/files.hpp"

namespace hgp::startup {

// Runs the call for a caller read from the drop file; returns how it ended. Every way
// out, the fatal-error screen's included, has left the door through LeaveDoor. What a
// sysop must hear of (a fatal error with its reason, a full registry) goes to
// `tell_sysop`.
doorkit::ExitReason RunCall(call::CallerRecord& caller, const doorkit::KitDevices& devices,
                            platform::Files& files, const platform::WallClock& wall_clock,
                            const call::TellSysop& tell_sysop);

}  // namespace hgp::startup
