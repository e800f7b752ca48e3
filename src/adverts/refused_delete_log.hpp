// The sysop's log of refused deletions, !BADPASS.LOG in the door's home: one line a
// refusal, who and when, never which advert. Nodes append to it at the same moments, so
// each line goes in whole, under the log's lock, or not at all (a full disk): never torn,
// never overwritten, never run into the next.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "call/door_call.hpp"
#include "platform/pc/wall_clock.hpp"

namespace hgp::adverts {

// "Jane Doe 14:03:09 05-17-2024 User Attempted To Delete Advert."
std::string RefusedDeleteLine(std::string_view caller_name, const platform::DateAndTime& when);

// How long a refusal waits for another node's line to go in: a moment, unless a node
// is stuck while it holds the lock.
inline constexpr std::chrono::seconds kLogLockWait{10};

// Adds the line for the caller of `call`, now, making the log when it is missing.
void LogRefusedDelete(call::DoorCall& call);

}  // namespace hgp::adverts
