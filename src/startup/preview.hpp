// `--preview`: a screen file drawn through the local emulator exactly as the door sends
// it, for sysops checking their art and for bug reports. No call, no other file.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/local_screen.hpp"
#include "startup/command_line.hpp"

namespace hgp::startup {

// Draws the screen file's bytes as ShowScreenFile sends them after a ClearScreen;
// returns the emulator's attribute at the end.
uint8_t DrawScreenFile(std::string_view file_bytes, platform::LocalScreen& screen);

// The finished screen in the asked-for form.
std::string PreviewScreenFile(std::string_view file_bytes, PreviewFormat format);

}  // namespace hgp::startup
