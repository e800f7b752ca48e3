// The tables the kit's tests start it with: the texts and numbers the door hands its kit
// at start-up, and the five messages it replaces once the kit has started, as the door
// itself has them (a start-up test holds the two the same), so that what a kit test sees
// is what a caller of the door sees. They are filled by the kit's numbers where the
// door fills its own by name, so that the same test catches a name given the wrong
// number, or two entries exchanged.
#pragma once

#include <string>

#include "doorkit/control/door_kit.hpp"

namespace hgp::testing {

// The caller's facts the kit takes, as text, as a drop file gives them.
struct KitCaller {
  std::string caller_name;
  std::string location;
  std::string baud_text;
  std::string port_text;
  std::string emulation_text = "1";
  std::string minutes_left;
};

doorkit::DoorMessages DoorMessagesFor(const KitCaller& caller);
doorkit::DoorSettings DoorSettingsOfTheDoor();
// What the door does to the kit's messages once it has started it.
void ReplaceStartUpMessages(doorkit::DoorKit& kit);

}  // namespace hgp::testing
