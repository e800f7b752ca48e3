// What the door's screens share for the length of a call: the kit, the files, the wall
// clock, the caller and the door's home. Every screen takes it and hands the call on by returning
// the next screen (next_screen.hpp); one loop runs them and none calls another.
#pragma once

#include <functional>
#include <string>

#include "call/caller_record.hpp"
#include "doorkit/control/door_kit.hpp"
#include "platform/files.hpp"
#include "platform/wall_clock.hpp"

namespace hgp::call {

// A message for the sysop (the system log, the console), from code that knows what went
// wrong and why; the caller's screens never show it.
using TellSysop = std::function<void(const std::string& message)>;

struct DoorCall {
  doorkit::DoorKit& kit;
  platform::Files& files;
  const platform::WallClock& wall_clock;  // the dates and times written into files
  CallerRecord& caller;
  std::string door_path;  // DoorPath: upper-cased, no trailing backslash; empty before set-up
  std::string sysop_name;
  bool quiet_menu = false;
  TellSysop tell_sysop = [](const std::string&) {};
};

}  // namespace hgp::call
