// The call watchdogs: the call clock with its time field, warning and time limit; the
// call check with carrier loss; hanging up; and LeaveDoor, the one way out of a call.
#include <string>

#include "doorkit/control/door_kit.hpp"
#include "platform/signals.hpp"

namespace hgp::doorkit {

namespace {

// A day of BIOS ticks divided by 18, as the kit counts seconds.
constexpr int32_t kKitSecondsPerDay = 87391;

// BASIC's STR$: a leading blank for a number that is not negative.
std::string NumberText(int32_t value) {
  std::string text = std::to_string(value);
  return value >= 0 ? " " + text : text;
}

}  // namespace

std::string DescribeExitReason(ExitReason reason) {
  switch (reason) {
    case ExitReason::kNormal:
      return "normal end";
    case ExitReason::kTimeLimit:
      return "time limit";
    case ExitReason::kInactivity:
      return "inactivity";
    case ExitReason::kCarrierLost:
      return "carrier lost";
    case ExitReason::kSysopHangUp:
      return "sysop hang-up";
    case ExitReason::kSysopReturn:
      return "sysop return";
  }
  return "unknown";
}

int32_t DoorKit::NowSeconds() {
  return static_cast<int32_t>(devices_.clock.TickCount() / 18);
}

void DoorKit::StartCallClock() {
  int64_t limit = static_cast<int64_t>(KitMinutes(messages_[message::kMinutesLeft])) * 60;
  time_limit_ =
      limit > INT32_MAX ? INT32_MAX : (limit < INT32_MIN ? INT32_MIN : static_cast<int32_t>(limit));
  // One second back, so the first refresh already counts one second used.
  call_start_ = NowSeconds() - 1;
}

int32_t DoorKit::RemainingSeconds() {
  int32_t elapsed = NowSeconds() - call_start_;
  if (elapsed < 0) elapsed += kKitSecondsPerDay;  // midnight has passed since the start
  return time_limit_ - elapsed;
}

void DoorKit::CallClock() {
  if (leaving_) return;
  const int32_t remaining = RemainingSeconds();
  if (settings_[setting::kStatusAreaShown] != 0) {
    std::string field = settings_[setting::kShowMinutes] == 1
                            ? NumberText(remaining / 60 + 1) + messages_[message::kMinutesSuffix]
                            : messages_[message::kPausedField];
    WriteAt(field, 25, 72, settings_[setting::kStatusColour]);
  }
  if (remaining <= 0) TimeLimitRunOut();
  const int warning = settings_[setting::kWarningSeconds];
  if (warning > remaining && !time_warned_ && warning > 0) {
    RemoteBell();
    PrintUnclocked(std::string(kCrLf) + messages_[message::kTimeWarning] + std::string(kCrLf));
    time_warned_ = true;
  }
}

void DoorKit::TimeLimitRunOut() {
  WriteAt(messages_[message::kTimeExceededField], window_bottom_ + 1, 70,
          settings_[setting::kStatusColour]);
  RemoteBell();
  PrintUnclocked(messages_[message::kTimeLimitExceeded]);
  HangUp();
  LeaveDoor(ExitReason::kTimeLimit);
}

bool DoorKit::LineCarrierLost() {
  return settings_[setting::kWatchCarrier] == 1 && devices_.line.SerialCarrierLost() != 0;
}

void DoorKit::CheckCall() {
  if (leaving_) return;
  // The state is noted before the hot keys run and acted on after them.
  bool lost = LineCarrierLost();
  // The BBS or the terminal hung up: the line is gone, whatever the setting says.
  if (platform::PendingSignal() == platform::DoorSignal::kHangUp) lost = true;
  SysopHotKeyCheck();
  if (lost) CarrierLoss();
  // A request to stop leaves the door as the sysop's Alt-R does.
  if (platform::PendingSignal() == platform::DoorSignal::kTerminate) {
    platform::TakePendingSignal();
    LeaveDoor(ExitReason::kSysopReturn);
  }
}

void DoorKit::CarrierLoss() {
  platform::TakePendingSignal();
  StatusNotice(messages_[message::kNoCarrier]);
  devices_.clock.DelayTicks(settings_[setting::kCarrierLossTicks]);
  LeaveDoor(ExitReason::kCarrierLost);
}

void DoorKit::HangUp() {
  StatusNotice(messages_[message::kHangingUp]);
  if (!local_mode_) {
    devices_.line.SerialSetDtr(0);
    devices_.clock.DelayTicks(settings_[setting::kHangUpTicks]);
    devices_.line.SerialSetDtr(1);
  }
}

void DoorKit::LeaveDoor(ExitReason reason) {
  leaving_ = true;
  if (emulation_ != 0) {
    SendRemote(kResetCode);
    LocalWrite(kResetCode);
  }
  // DESQview is never present here, so there is no one to tell.
  if (local_mode_) {
    devices_.screen.SetCursor(1, 1);
    devices_.screen.Clear();
  } else {
    StatusNotice(messages_[message::kReturningToBbs]);
  }
  if (driver_mode_ == DriverMode::kFossil || driver_mode_ == DriverMode::kDirect) {
    devices_.line.SerialClose();
  }
  throw DoorExit{reason};
}

}  // namespace hgp::doorkit
