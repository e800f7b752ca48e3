// The tables the door hands its kit at start-up: the fixed texts and numbers the door
// runs with, and the caller's facts from the drop file.
#pragma once

#include <string>

#include "call/caller_record.hpp"
#include "call/version.hpp"
#include "doorkit/control/door_kit.hpp"

namespace hgp::startup {

// The caller's facts the kit needs, as text, exactly as the drop file gave them.
struct KitCallerFacts {
  std::string caller_name;
  std::string location;
  std::string baud_text;
  std::string port_text;
  std::string emulation_text = "1";
  std::string minutes_left;
};

// The facts of the caller in the record, the port as the line was chosen for it.
KitCallerFacts KitFactsOf(const call::CallerRecord& caller);

doorkit::DoorMessages BuildDoorMessages(const KitCallerFacts& caller, int multitasker);
doorkit::DoorSettings BuildDoorSettings();

// The five messages the door replaces once the kit has started: the banner with the
// door's title, and the chat and shell texts in the door's own words.
void ReplaceStartUpMessages(doorkit::DoorKit& kit);

// The banner the door shows once started: " Haggleport V1.41" and the maker's notice.
std::string TitleBanner();

}  // namespace hgp::startup
