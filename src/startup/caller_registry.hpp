// The caller registry HGPUSERS.INF, which gives every caller a number for good, and the
// sysop's lock-out list LOCK-OUT.LST.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::startup {

inline constexpr std::string_view kRegistryFile = "HGPUSERS.INF";
inline constexpr std::string_view kLockOutFile = "LOCK-OUT.LST";
// Numbers are signed 16-bit: the registry can give no more than this.
inline constexpr int32_t kHighestCallerNumber = 32767;
// How long a caller waits for another node, or another program, to let go of the
// registry before the call ends with 75.
inline constexpr std::chrono::seconds kRegistryLockWait{10};
// Far more than 32,767 pairs of names and numbers fill, and than a sysop's list of the
// callers turned away; a longer file is no registry or list, and is not read (75). A
// list read only in part would let in the callers at its end.
inline constexpr platform::ReadLimit kRegistryLimit{16 << 20,
                                                    platform::ReadLimit::Beyond::kRefused};
inline constexpr platform::ReadLimit kLockOutLimit{1 << 20, platform::ReadLimit::Beyond::kRefused};

// A caller number as it is shown and matched: at least three digits (7 is 007).
std::string PadCallerNumber(std::string number);

// Finds the caller in the registry or adds them, and sets CallerNumber. Holds an
// advisory lock on the registry meanwhile, so two nodes never hand out one number.
// Empty when the caller is new and the registry is full; nothing is added then. A pair
// the disk cannot take is taken back before the failure goes on: the registry always
// holds whole pairs.
std::optional<std::string> RegisterCaller(call::DoorCall& call);

// Nothing when the caller may stay; the exit screen when the caller is on the list (or
// could not be registered).
std::optional<call::NextScreen> CheckLockOut(call::DoorCall& call);

// What a new caller sees when the registry has no number left to give.
inline constexpr std::string_view kRegistryFullText =
    "Sorry, this door cannot take any new callers: its caller list is full.";

}  // namespace hgp::startup
