// Deleting an advert: the one on screen (key D at the browse), or one named by area and
// number (menu key D). Only its poster, known by alias without regard to case, or the
// sysop may; any other caller is told no and the refusal is logged for the sysop.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::adverts {

// Goes back to the browse, which goes on after the advert, deleted or not.
call::NextScreen DeleteFromBrowseScreen(call::DoorCall& call, const call::DeleteFromBrowse& on);

// Asks for an area and an advert number; back to the menu.
call::NextScreen DeleteByNumberScreen(call::DoorCall& call);

}  // namespace hgp::adverts
