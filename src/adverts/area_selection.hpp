// Choosing an advert area: the sysop's list HGPAREAS.CFG numbered on screen, 17 areas a
// page, and the caller's choice read as a number. Browsing, posting and deleting by
// number each begin here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The areas' names in the list at `path` (HGPAREAS.CFG of the current directory unless
// told), in order, area 1 first; as far as the list is read for a caller. Nothing when
// the list is missing or empty (an empty one is removed, as a caller's probe removes it).
std::optional<std::vector<std::string>> ReadAreaNames(platform::Files& files,
                                                      std::string_view path = kAreaListFile);

}  // namespace hgp::adverts
