// Choosing an advert area: the sysop's list HGPAREAS.CFG numbered on screen, 17 areas a
// page, and the caller's choice read as a number. Browsing, posting and deleting by
// number each begin here.
#pragma once

#include <string>

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::adverts {

inline constexpr const char* kAreaListFile = "HGPAREAS.CFG";

struct AreaChoice {
  std::string area_key;  // the chosen area's key ("007"); empty when none was chosen
  // Where the call goes when none was: the main menu (nothing entered, or no such area),
  // or the exit screen when the area list is missing.
  call::NextScreen otherwise = call::MainMenu{};
};

// Lists the areas after HGP-AREA.ANS and asks for one. An area that does not exist is
// told to the caller here; the operation that asked is then abandoned.
AreaChoice SelectArea(call::DoorCall& call);

}  // namespace hgp::adverts
