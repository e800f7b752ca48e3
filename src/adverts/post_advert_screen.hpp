// Posting an advert (menu key A): an area, the item, its price and one to ten lines of
// description, saved under the area's next free number. Any empty answer or a price that
// does not begin with a digit 1 to 9 goes back to the menu, and nothing is written.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::adverts {

call::NextScreen PostAdvertScreen(call::DoorCall& call);

}  // namespace hgp::adverts
