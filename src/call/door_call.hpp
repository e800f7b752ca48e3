// What the door's screens share for the length of a call: the kit, the files, the wall
// clock, the caller and the door's home. Every screen takes it and hands the call on by returning
// the next screen (next_screen.hpp); one loop runs them and none calls another.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "call/caller_record.hpp"
#include "doorkit/control/door_kit.hpp"
#include "platform/files/files.hpp"
#include "platform/pc/wall_clock.hpp"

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
  // What the sysop has been told once already in this call (TellSysopOnce).
  std::set<std::string> told_once = {};
};

// Tells the sysop `message` the first time `about` comes up in the call: for what every
// browse or reading would meet again, such as an entry left in the home by hand.
inline void TellSysopOnce(DoorCall& call, const std::string& about, const std::string& message) {
  if (call.told_once.insert(about).second) call.tell_sysop(message);
}

// What a store is given to report an entry named like one of its records (`record`:
// "an advert", "a message") that is no regular file: the sysop is told once a call.
inline std::function<void(const std::string& host_path)> TellOfStrayEntries(
    DoorCall& call, std::string_view record) {
  return [&call, record = std::string(record)](const std::string& host_path) {
    TellSysopOnce(call, host_path,
                  host_path + ": named as " + record +
                      " is, but not a regular file (a directory, a FIFO, a device or a "
                      "symbolic link): skipped, and left as it is");
  };
}

}  // namespace hgp::call
