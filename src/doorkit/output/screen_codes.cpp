// Colour, cursor and clear-screen codes. The caller's current colour is never kept
// here: it is read from the emulator, which has seen every byte the caller has.
#include <algorithm>
#include <string>

#include "doorkit/output/output_path.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::doorkit {

std::string ForegroundCode(int colour) {
  return "\x1b[3" + std::to_string(platform::AnsiColourOfPc(colour)) + "m";
}

std::string BackgroundCode(int colour) {
  return "\x1b[4" + std::to_string(platform::AnsiColourOfPc(colour)) + "m";
}

void OutputPath::SetColour(platform::PcColour foreground_colour,
                           platform::PcColour background_colour) {
  // Our screens pass colours in range; anything else is folded in rather than refused.
  const int foreground = ((platform::ColourNumber(foreground_colour) % 16) + 16) % 16;
  const int background = std::max(platform::ColourNumber(background_colour), 0);

  const int current_foreground = emulator_.attribute() % 16;
  if (current_foreground != foreground) {
    if (current_foreground <= 7 && foreground >= 8) {
      PrintText(kBoldCode);
    } else if (current_foreground >= 8 && foreground <= 7) {
      PrintText(kResetCode);  // also makes the background black on both sides
    }
    PrintText(ForegroundCode(foreground));
  }
  // Read again: a reset above has changed the background.
  const int current_background = emulator_.attribute() / 16;
  if (current_background != background) PrintText(BackgroundCode(background));
}

void OutputPath::CursorTo(int row, int column) {
  PrintText("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void OutputPath::ClearScreen() {
  PrintText(kClearScreenCode);
  RunCallClock();
  if (watch_) watch_->DrawStatusArea();
}

}  // namespace hgp::doorkit
