// Screen files as the door sends them: the art alone, without the SAUCE record some
// editors append (https://www.acid.org/info/sauce/sauce.htm) and the ^Z before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hgp::platform {

// The lines of a screen file: split at CR LF only, with a SAUCE record at the end (and
// its comment block and the ^Z before them) left out.
std::vector<std::string> ScreenFileLines(std::string_view bytes);

}  // namespace hgp::platform
