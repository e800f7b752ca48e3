// What the door's screens share for the length of a call, and how one screen hands the
// call on to the next: by returning it, so one loop runs them and none calls another.
#pragma once

#include <functional>
#include <string>

#include "doorkit/control/door_kit.hpp"
#include "doorkit/output/door_text.hpp"
#include "platform/files.hpp"
#include "startup/caller_record.hpp"

namespace hgp::startup {

using doorkit::UpperCase;

// A message for the sysop (the system log, the console), from code that knows what went
// wrong and why; the caller's screens never show it.
using TellSysop = std::function<void(const std::string& message)>;

struct DoorCall {
  doorkit::DoorKit& kit;
  platform::Files& files;
  CallerRecord& caller;
  std::string door_path;  // DoorPath: upper-cased, no trailing backslash; empty before set-up
  std::string sysop_name;
  bool quiet_menu = false;
  TellSysop tell_sysop = [](const std::string&) {};
};

// The screen the call goes to next.
struct NextScreen {
  enum class Id { kMainMenu, kHelp, kExit, kPostAdvert, kChooseArea, kDeleteAdvert, kReadMail };
  Id id = Id::kMainMenu;

  bool operator==(const NextScreen&) const = default;
};

// The screens of the call; each returns the next. ExitScreen ends the call.
NextScreen MainMenu(DoorCall& call);
NextScreen HelpScreen(DoorCall& call);
NextScreen ExitScreen(DoorCall& call);
// Ends a call that met an unexpected failure, showing its error number.
[[noreturn]] void FatalErrorScreen(DoorCall& call, int error_number);

// Runs screens from `first` until one of them ends the call.
[[noreturn]] void RunScreens(DoorCall& call, NextScreen first);

}  // namespace hgp::startup
