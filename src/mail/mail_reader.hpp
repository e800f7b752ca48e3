// The mail reader: the caller's mailbox message by message, lowest number first, at
// every log-on and on menu key C. Each message leaves the mailbox once the caller has
// chosen at its prompt; there is no keeping of read mail.
#pragma once

#include "call/door_call.hpp"
#include "call/next_screen.hpp"

namespace hgp::mail {

// Shows the reading's next message and waits for R, D, N or Enter: R hands the call to
// the writer for an answer (the message leaves once the answer is saved), the others
// remove it and go on to the next message. After the last message, the end-of-mailbox
// screen and the main menu.
call::NextScreen ReadMailScreen(call::DoorCall& call, const call::ReadMail& read);

}  // namespace hgp::mail
