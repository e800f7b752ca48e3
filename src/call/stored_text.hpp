// Text read back from a file on its way to the caller: an advert, a message, an area
// name, a caller's name or alias from the drop file. Other callers, other programs and
// older doors wrote it, so its control bytes go out as blanks and nothing stored can
// drive the terminal that shows it. The file keeps its bytes; only what is sent changes.
#pragma once

#include <string_view>

#include "doorkit/control/door_kit.hpp"

namespace hgp::call {

// The stored text, then a line end, in the colour that is current.
void PrintStoredLine(doorkit::DoorKit& kit, std::string_view text);

// A record's field as the adverts and the mail show it: the label in green, then the
// stored value in grey, then a line end.
void ShowStoredField(doorkit::DoorKit& kit, std::string_view label, std::string_view value);

}  // namespace hgp::call
