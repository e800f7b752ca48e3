// The sysop's status rows below the caller's window: name, speed, banner, minutes left
// and notices. Written straight into the local screen; never sent to the caller.
#include <string>

#include "doorkit/control/door_kit.hpp"

namespace hgp::doorkit {

void DoorKit::WriteAt(std::string_view text, int row, int column, int attribute) {
  devices_.screen.WriteAt(text, row, column, static_cast<uint8_t>(attribute));
}

void DoorKit::DrawStatusArea() {
  if (settings_[setting::kStatusAreaShown] == 0) return;
  const int colour = settings_[setting::kStatusColour];
  const std::string blanks(80, ' ');
  for (int row = window_bottom_ + 1; row <= 25; ++row) WriteAt(blanks, row, 1, colour);
  WriteAt(messages_[message::kCallerName], 25, 2, colour);
  WriteAt(local_mode_ ? messages_[message::kLocalModeField] : messages_[message::kSpeed], 25,
          settings_[setting::kSpeedColumn], colour);
  if (window_bottom_ < 24) WriteAt(messages_[message::kBanner], window_bottom_ + 1, 1, colour);
  CallClock();
}

void DoorKit::StatusNotice(std::string_view text) {
  const int colour = settings_[setting::kStatusColour];
  WriteAt(std::string(80, ' '), 25, 1, colour);
  // A notice wider than the row is cut, rather than run back into the row above.
  if (text.size() > 80) text = text.substr(0, 80);
  // A notice of 79 or 80 characters would start at column 0, before the row.
  const int column = (80 - static_cast<int>(text.size())) / 2;
  WriteAt(text, 25, column < 1 ? 1 : column, colour);
}

}  // namespace hgp::doorkit
