// Browsing the adverts of an area one at a time, lowest number first and only forward:
// menu key V chooses the area, and each step shows the next advert and takes one key.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::adverts {

// Menu key V: an area is chosen, and browsed from its first advert.
call::NextScreen ChooseAreaToBrowseScreen(call::DoorCall& call);

// The browse's next advert, and what the caller does with it: the next one, an answer to
// its poster, its deletion, or the menu. After the last advert, the end of the list and
// back to the menu.
call::NextScreen BrowseScreen(call::DoorCall& call, const call::Browse& browse);

}  // namespace hgp::adverts
