// The call watchdogs: the call clock with its time field, warning and time limit; the
// call check with carrier loss; hanging up; and LeaveDoor, the one way out of a call.
#include <algorithm>
#include <string>

#include "doorkit/control/door_kit.hpp"
#include "platform/os/signals.hpp"

namespace hgp::doorkit {

namespace {

// A line that takes no byte of waiting output for this long has lost its caller.
constexpr int kStalledLineSeconds = 60;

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

int32_t DoorKit::RemainingSeconds() {
  return kit_clock_.RemainingSeconds(Ticks());
}

void DoorKit::CallClock() {
  if (leaving_) return;
  const int32_t remaining = RemainingSeconds();
  if (devices_.facts != nullptr) devices_.facts->seconds_left = remaining;
  if (settings_[setting::kStatusAreaShown] != 0) {
    std::string field = settings_[setting::kShowMinutes] == 1
                            ? NumberText(remaining / 60 + 1) + messages_[message::kMinutesSuffix]
                            : messages_[message::kPausedField];
    WriteAt(field, 25, 72, settings_[setting::kStatusColour]);
  }
  if (remaining <= 0) TimeLimitRunOut();
  if (kit_clock_.WarningDue(remaining, settings_[setting::kWarningSeconds])) {
    RemoteBell();
    PrintUnclocked(std::string(platform::kCrLf) + messages_[message::kTimeWarning] +
                   std::string(platform::kCrLf));
    kit_clock_.NoteWarningGiven();
    // The warning goes at once, not with the rest of the screen it interrupts.
    SendGathered();
  }
}

void DoorKit::TimeLimitRunOut() {
  leaving_ = true;  // what follows is printed unclocked: no refresh runs inside it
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

namespace {
// The BBS or the terminal hung up: the line is gone, whatever the setting says.
bool HangUpSignalled() {
  return platform::PendingSignal() == platform::DoorSignal::kHangUp;
}
}  // namespace

void DoorKit::CheckCall() {
  if (leaving_) return;
  // The state is noted before the hot keys run and acted on after them.
  const bool lost = LineCarrierLost() || HangUpSignalled();
  SysopHotKeyCheck();
  if (lost) CarrierLoss();
  TakeStopRequest();
}

void DoorKit::CheckLine() {
  if (leaving_) return;
  if (LineCarrierLost() || HangUpSignalled()) CarrierLoss();
  TakeStopRequest();
}

void DoorKit::TakeStopRequest() {
  // A request to stop leaves the door as the sysop's Alt-R does.
  if (platform::PendingSignal() == platform::DoorSignal::kTerminate) {
    platform::TakePendingSignal();
    LeaveDoor(ExitReason::kSysopReturn);
  }
}

namespace {
// The ticks a line that takes nothing is waited for: more than these and it is lost.
constexpr uint32_t kStalledLineTicks =
    static_cast<uint32_t>(kStalledLineSeconds * platform::kTicksPerSecond);
}  // namespace

bool DoorKit::LineOutputStalled() {
  const uint32_t now = Ticks();
  const uint64_t taken = devices_.line.SerialBytesTaken();
  if (taken != line_taken_seen_) {
    line_taken_seen_ = taken;
    line_taken_at_ = now;
    return false;
  }
  return TicksSince(line_taken_at_, now) > kStalledLineTicks;
}

int DoorKit::TicksUntilLineStalled() {
  const uint32_t waited = TicksSince(line_taken_at_, Ticks());
  return waited > kStalledLineTicks ? 1 : static_cast<int>(kStalledLineTicks + 1 - waited);
}

void DoorKit::WaitForLineOutput() {
  // On the way out, what the line does not take at once is not worth a wait; and a
  // print made by a watchdog inside this wait (the time-limit text) joins the output
  // already waiting.
  if (leaving_ || waiting_for_line_) return;
  waiting_for_line_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{waiting_for_line_};
  line_taken_seen_ = devices_.line.SerialBytesTaken();
  line_taken_at_ = Ticks();
  for (;;) {
    // A print made meanwhile (the time warning) joins what waits to go.
    devices_.line.SerialFlush();
    devices_.line.SerialContinueSending();
    if (devices_.line.SerialUnsent() == 0) return;
    // A caller whose terminal takes nothing (flow control held, a stalled connection)
    // is as gone as one whose carrier dropped.
    if (LineOutputStalled()) CarrierLoss();
    CheckLine();
    CallClock();
    if (leaving_) return;
    const int ticks = std::min(TicksToSleepForClock(), TicksUntilLineStalled());
    devices_.clock.Wait(OutputSources(), ticks);
  }
}

void DoorKit::CarrierLoss() {
  leaving_ = true;
  StatusNotice(messages_[message::kNoCarrier]);
  // The notice stays for its moment when the line was found dead; a hang-up signalled
  // (still pending here) or a request to stop that comes meanwhile ends the delay at once:
  // whoever signals wants the node back now.
  Delay(settings_[setting::kCarrierLossTicks]);
  platform::TakePendingSignal();
  LeaveDoor(ExitReason::kCarrierLost);
}

void DoorKit::HangUp() {
  leaving_ = true;  // every hang-up is followed by LeaveDoor
  StatusNotice(messages_[message::kHangingUp]);
  if (!local_mode_) {
    devices_.line.SerialSetDtr(0);
    // A signal cuts DTR's time low short; closing the port drops it again anyway.
    Delay(settings_[setting::kHangUpTicks]);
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
  // Everything printed goes to the line, as far as it takes it now, before the door ends.
  devices_.line.SerialFlush();
  if (driver_mode_ != DriverMode::kLocal) devices_.line.SerialClose();
  throw DoorExit{reason};
}

}  // namespace hgp::doorkit
