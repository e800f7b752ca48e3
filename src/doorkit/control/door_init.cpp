// Starting the kit: the tables copied, port, emulation and display settled, the line
// opened, the call clock started and the status area drawn.
#include <algorithm>
#include <cctype>
#include <climits>

#include "doorkit/control/door_kit.hpp"
#include "platform/pc_services.hpp"

namespace hgp::doorkit {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t Saturate(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ReadKitNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  int64_t value = 0;
  if (at < text.size() && text[at] == '&') {
    at += 2;  // "&" and the letter after it, as in &H1F
    for (; at < text.size() && HexDigit(text[at]) >= 0; ++at) {
      value = value * 16 + HexDigit(text[at]);
      if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > INT32_MAX) break;  // saturate: a huge number is still a number
  }
  return Saturate(negative ? -value : value);
}

int32_t KitPort(std::string_view text) {
  return std::clamp(ReadKitNumber(text), 0, kHighestPort);
}

int32_t KitMinutes(std::string_view text) {
  return std::clamp(ReadKitNumber(text), -kMostCallMinutes, kMostCallMinutes);
}

int DetectMultitasker() {
  return platform::DetectMultitasker();
}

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

std::string_view EmulationLabel(std::string_view emulation_text) {
  switch (ReadKitNumber(emulation_text)) {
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
  output_.SetCallWatch(this);
}

void DoorKit::DoorInit(const DoorMessages& messages, const DoorSettings& settings, int& driver_mode,
                       int flow_control, int& open_status) {
  devices_.screen.Clear();
  messages_ = messages;
  settings_ = settings;
  window_bottom_ = settings_[setting::kWindowBottom];

  // Nothing to ask for a time slice: waiting happens in poll().
  DetectMultitasker();

  mono_adapter_ = false;
  desqview_present_ = platform::DesqviewPresent();
  if (platform::DetectDisplayAdapter() == platform::DisplayAdapter::kMonochrome) {
    video_segment_ = platform::kMonochromeTextSegment;
    mono_adapter_ = true;
  } else {
    video_segment_ = platform::kColourTextSegment;
  }

  emulator_.ResetEmulator();
  emulator_.SetMonochrome(mono_adapter_);
  emulator_.SetWindowBottomSetting(window_bottom_);
  inactivity_limit_ = settings_[setting::kInactivityLimit];

  com_port_ = KitPort(messages_[message::kPort]);
  emulation_ = ReadKitNumber(messages_[message::kEmulation]);
  emulator_.SetAvatar(settings_[setting::kAvatar] != 0);

  local_mode_ = com_port_ == 0;
  if (local_mode_) driver_mode = static_cast<int>(DriverMode::kLocal);

  if (driver_mode == static_cast<int>(DriverMode::kFossil)) {
    uint16_t answer = platform::FossilInitialise(com_port_ - 1);
    devices_.screen.Clear();
    if (answer != platform::kFossilSignature) driver_mode = static_cast<int>(DriverMode::kDirect);
  }

  if (driver_mode == static_cast<int>(DriverMode::kLocal)) {
    int scratch = 0;
    devices_.line.SerialOpen(0, scratch, 0, 0, 0, 0, false);
  } else {
    const bool fossil = driver_mode == static_cast<int>(DriverMode::kFossil);
    devices_.line.SerialOpen(com_port_, open_status, 0, 0, 0, flow_control, fossil);
    if (fossil) {
      devices_.screen.Clear();
      messages_[message::kSpeed] += " (Fossil)";
    }
    devices_.line.SerialCarrierWatch(1);
  }
  driver_mode_ = static_cast<DriverMode>(driver_mode);

  StartCallClock();
  DrawStatusArea();
  CheckCall();
  ClearScreen();
}

void DoorKit::SetDoorMessage(int index, std::string_view text) {
  messages_[index] = text;
}

}  // namespace hgp::doorkit
