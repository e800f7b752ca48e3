// The message writer: a private message is only ever an answer, to an advert from the
// browse or to a received message from the mail reader. It asks only for the text; the
// recipient and the subject follow from what is answered.
#pragma once

#include <string_view>

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::mail {

// What a caller is told when the number an answer would go to is no caller number
// (not one to five digits): nothing is asked and nothing written.
inline constexpr std::string_view kCannotBeReachedText = "That Caller Cannot Be Reached.";

// Asks for one to ten lines; saved, the message goes into the recipient's mailbox and
// the call to `write.returns_to`; an empty first line abandons it for the main menu.
call::NextScreen WriteMessageScreen(call::DoorCall& call, const call::WriteMessage& write);

}  // namespace hgp::mail
