// The door's way of waiting for Enter: a prompt and an input field the caller cannot
// see, whose answer nobody reads.
#pragma once

#include <string_view>

#include "doorkit/control/door_kit.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::call {

// Prints `prompt` and waits for Enter in a field of `length` characters in colour
// `foreground` on black (black on black by default: nothing typed shows). The kit's
// watchdogs run while it waits.
void WaitForEnter(doorkit::DoorKit& kit, std::string_view prompt,
                  platform::PcColour foreground = platform::PcColour::kBlack, int length = 1);

}  // namespace hgp::call
