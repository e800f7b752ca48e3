// Starting the kit: the tables copied, port, emulation and display settled, the line
// opened, the call clock started and the status area drawn.
#include <algorithm>
#include <cctype>
#include <climits>

#include "doorkit/control/door_kit.hpp"
#include "platform/pc/pc_services.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::doorkit {

int32_t KitPort(std::string_view text) {
  return std::clamp(platform::ReadKitNumber(text), 0, kHighestPort);
}

int32_t KitMinutes(std::string_view text) {
  // Even turned into seconds, the limit gives 600,000,000, well inside an int32_t.
  return std::clamp(platform::ReadKitNumber(text), -kMostCallMinutes, kMostCallMinutes);
}

int DetectMultitasker() {
  // Without the platform:: prefix this function would call itself.
  return platform::DetectMultitasker();
}

// Labels are padded on the left to six characters, so the width stays the same whichever is shown;
// a number without a case reads as DOS.
std::string_view MultitaskerLabel(int multitasker) {
  switch (multitasker) {
    case 1:
      return " (WIN)";
    case 2:
      return "  (DV)";
    case 3:
      return "(DDOS)";
    case 4:
      return " (PCM)";
    case 5:
      return "(OS/2)";
    default:
      return " (DOS)";
  }
}

// Seven characters wide in each case; a number other than 0 or 1, negative ones included, gives
// the AVATR label.
std::string_view EmulationLabel(std::string_view emulation_text) {
  switch (platform::ReadKitNumber(emulation_text)) {
    case 0:
      return "(ASCII)";
    case 1:
      return " (ANSI)";
    default:
      return "(AVATR)";
  }
}

DoorKit::DoorKit(KitDevices devices)
    : devices_(devices),
      emulator_(devices.screen),
      output_(devices.line, emulator_, devices.screen) {
  // CallWatch is a private base, so only code inside the class can pass the kit as one.
  output_.SetCallWatch(this);
}

void DoorKit::DoorInit(const DoorMessages& messages, const DoorSettings& settings,
                       int flow_control) {
  devices_.screen.Clear();
  messages_ = messages;
  settings_ = settings;
  window_bottom_ = settings_[setting::kWindowBottom];

  // Nothing to ask for a time slice: waiting happens in poll().
  DetectMultitasker();

  // No DESQview to find, and the local screen is cells rather than video memory at a
  // segment: of the display, only a monochrome adapter changes what the kit draws.
  mono_adapter_ = platform::DetectDisplayAdapter() == platform::DisplayAdapter::kMonochrome;

  emulator_.ResetEmulator();
  emulator_.SetMonochrome(mono_adapter_);
  emulator_.SetWindowBottomSetting(window_bottom_);
  inactivity_limit_ = settings_[setting::kInactivityLimit];

  com_port_ = KitPort(messages_[message::kPort]);
  emulation_ = platform::ReadKitNumber(messages_[message::kEmulation]);
  emulator_.SetAvatar(settings_[setting::kAvatar] != 0);

  local_mode_ = com_port_ == 0;
  // No FOSSIL ever answers here, so a port is opened directly. The driver's answer to the
  // open is nothing the kit acts on: a line that cannot be opened throws instead.
  int open_status = 0;
  if (local_mode_) {
    driver_mode_ = DriverMode::kLocal;
    devices_.line.SerialOpen(0, open_status, 0, 0, 0, 0, false);
  } else {
    driver_mode_ = DriverMode::kDirect;
    devices_.line.SerialOpen(com_port_, open_status, 0, 0, 0, flow_control, false);
    devices_.line.SerialCarrierWatch(1);
  }

  kit_clock_.Start(KitMinutes(messages_[message::kMinutesLeft]), Ticks());
  DrawStatusArea();
  CheckCall();
  ClearScreen();
}

void DoorKit::SetDoorMessage(int index, std::string_view text) {
  // The index runs from 1 to 37. The text is copied, so the view need not outlive the call.
  messages_[index] = text;
}

}  // namespace hgp::doorkit
