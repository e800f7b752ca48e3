// Keys from both sides of the call: the sysop's keyboard first, then the caller's line.
// Every wait here also runs the call clock, the call check and the inactivity timer,
// and an idle door sleeps in poll() rather than asking again and again.
#include <algorithm>

#include "doorkit/control/door_kit.hpp"
#include "platform/os/signals.hpp"

namespace hgp::doorkit {

namespace {
constexpr int32_t kKitSecondsPerDay = 87391;
constexpr int kInactivityHangUpTicks = 54;
using platform::WaitSource;
}  // namespace

std::string DoorKit::TakeCallerKey() {
  const uint32_t now = devices_.clock.TickCount();
  // Only as many bytes as make one key: the rest stay in the line.
  while (!caller_keys_.KeyReady(now) && devices_.line.SerialCharsWaiting() == 1) {
    caller_keys_.Feed(static_cast<uint8_t>(devices_.line.SerialReadChar()), now);
  }
  return caller_keys_.TakeKey(now);
}

std::string DoorKit::GetKey() {
  CallClock();
  std::string key = devices_.keyboard.ReadKeyText();
  if (!key.empty()) return key;
  if (local_mode_) return {};
  return TakeCallerKey();
}

int DoorKit::KeyReady() {
  CheckCall();
  if (devices_.keyboard.KeyWaiting()) return 1;
  if (caller_keys_.KeyReady(devices_.clock.TickCount())) return 1;
  return devices_.line.SerialCharsWaiting();
}

std::span<const WaitSource> DoorKit::InputSources() {
  wait_sources_.clear();
  wait_sources_.push_back({devices_.line.WaitDescriptor(), WaitSource::Ready::kReadable});
  wait_sources_.push_back({devices_.line.HangUpWaitDescriptor(), WaitSource::Ready::kHungUp});
  devices_.keyboard.AddWaitSources(wait_sources_);
  wait_sources_.push_back({platform::SignalWaitDescriptor(), WaitSource::Ready::kReadable});
  return wait_sources_;
}

std::span<const WaitSource> DoorKit::OutputSources() {
  wait_sources_.clear();
  wait_sources_.push_back({devices_.line.OutputWaitDescriptor(), WaitSource::Ready::kWritable});
  wait_sources_.push_back({platform::SignalWaitDescriptor(), WaitSource::Ready::kReadable});
  return wait_sources_;
}

std::span<const WaitSource> DoorKit::PauseSources() {
  wait_sources_.clear();
  devices_.keyboard.AddWaitSources(wait_sources_);
  wait_sources_.push_back({platform::SignalWaitDescriptor(), WaitSource::Ready::kReadable});
  if (settings_[setting::kWatchCarrier] == 1) {
    // What the caller types wakes the pause only to be taken into the line, where it
    // waits; the end of the input is the caller gone.
    wait_sources_.push_back({devices_.line.WaitDescriptor(), WaitSource::Ready::kReadable});
    wait_sources_.push_back({devices_.line.HangUpWaitDescriptor(), WaitSource::Ready::kHungUp});
  }
  return wait_sources_;
}

bool DoorKit::SendGathered() {
  devices_.line.SerialFlush();
  if (devices_.line.SerialUnsent() == 0 || leaving_ || waiting_for_line_) return false;
  WaitForLineOutput();
  return true;
}

void DoorKit::FlushOutput() {
  SendGathered();
}

void DoorKit::Delay(int ticks) {
  SendGathered();
  devices_.clock.DelayTicks(ticks);
}

void DoorKit::WaitForInput(int max_ticks) {
  // What was printed goes to the caller before the door sleeps.
  if (SendGathered()) return;
  // A caller found gone leaves no descriptor to wake the sleep: the check after it
  // must come at once.
  if (LineCarrierLost()) return;
  // Asking the line anything (its carrier, just now) may have taken a key just arrived
  // into its own buffer, where poll() cannot see it: with a key already here, no sleep.
  // This look is the last before poll(), so a key that comes after it stays where
  // poll() sees it.
  if (devices_.line.SerialCharsWaiting() == 1 || devices_.keyboard.KeyWaiting()) return;
  // That look may in turn have found the caller gone, which leaves the line without a
  // descriptor. Only such a line is asked again: with nothing to read from, the
  // question cannot take in a key.
  if (devices_.line.WaitDescriptor() < 0 && LineCarrierLost()) return;
  devices_.clock.Wait(InputSources(), max_ticks);
}

// The kit counts time in units of 18 ticks: the time field, the time limit, the
// warnings and the inactivity timer change only when that count moves on, and each of
// them at a unit that can be worked out ahead. Input, a lost line and signals all wake
// the wait through their descriptors. So an idle door sleeps until the first unit in
// which something can change, about once a minute (the time field's minutes), and
// misses nothing; only a half-typed key, which time alone finishes, keeps the wait to
// one tick.
int32_t DoorKit::UnitsUntilClockChange() {
  const int32_t remaining = RemainingSeconds();
  if (remaining <= 0) return 1;
  // The time field shows remaining / 60 + 1: it changes when remaining falls below the
  // minute it is in. The time is up at 0 left.
  int64_t units = std::min<int64_t>(remaining % 60 + 1, remaining);
  const int warning = settings_[setting::kWarningSeconds];
  if (warning > 0 && !time_warned_) {
    // The warning comes in the first unit with less than `warning` left.
    units = std::min<int64_t>(units, std::max<int64_t>(int64_t{remaining} - warning + 1, 1));
  }
  return static_cast<int32_t>(units);
}

int DoorKit::TicksUntilUnits(int64_t units, int32_t mark) {
  const int64_t now = devices_.clock.TickCount();
  const int64_t unit = now / 18;
  int64_t target =
      std::min<int64_t>((unit + std::max<int64_t>(units, 1)) * 18, platform::kTicksPerDay);
  // The elapsed seconds from the call's start count through midnight with a day added,
  // until the count comes round to the start itself: there they start from 0 again.
  for (const int32_t start : {mark, call_start_}) {
    if (start > unit) target = std::min<int64_t>(target, int64_t{start} * 18);
  }
  return static_cast<int>(target - now);
}

int DoorKit::TicksToSleep(int64_t units, int32_t mark) {
  // A line found dead while reading has no descriptor left to wake the wait: the check
  // after it must come at once.
  if (LineCarrierLost()) return 0;
  if (devices_.keyboard.KeyUnfinished() || caller_keys_.Unfinished()) return 1;
  if (settings_[setting::kWatchCarrier] == 1 && devices_.line.SerialCarrierPolled()) units = 1;
  return TicksUntilUnits(units, mark);
}

void DoorKit::ReleaseTimeSlice(int max_ticks) {
  WaitForInput(max_ticks);
}

void DoorKit::WaitKey() {
  const int32_t start = NowSeconds();
  bool warned = false;
  // The units from now to the inactivity warning or the timeout, whichever is next, as
  // the steps below count them.
  const auto units_until_inactivity = [&]() -> int64_t {
    int32_t now = NowSeconds();
    if (now - start < 0) now += kKitSecondsPerDay;
    const int64_t idle = int64_t{now} - start;
    const int64_t timeout = int64_t{inactivity_limit_} + 1 - idle;
    if (warned) return timeout;
    return std::min(timeout, int64_t{inactivity_limit_} - 29 - idle);
  };
  for (;;) {
    if (KeyReady() == 1) return;
    if (settings_[setting::kReleaseTimeSlice] == 1) {
      ReleaseTimeSlice(TicksToSleep(
          std::min<int64_t>(UnitsUntilClockChange(), units_until_inactivity()), start));
    }
    CheckCall();
    int32_t now = NowSeconds();
    CallClock();
    if (now - start < 0) now += kKitSecondsPerDay;  // the tick counter passed midnight
    if (now - start > inactivity_limit_ - 30 && !warned) {
      RemoteBell();
      PrintLine(messages_[message::kInactivityWarning]);
      warned = true;
    }
    if (now - start > inactivity_limit_) {
      PrintLine(messages_[message::kInactivityTimeout]);
      Delay(kInactivityHangUpTicks);
      HangUp();
      LeaveDoor(ExitReason::kInactivity);
    }
  }
}

std::string DoorKit::ReadKey() {
  CallClock();
  for (;;) {
    WaitKey();
    std::string key = GetKey();
    if (!key.empty()) return key;
  }
}

// The line editor's read: the caller's bytes one at a time, ESC included, so that ESC,
// "[" and "A" of a cursor key reach it as three keys.
std::string DoorKit::ReadLineKey() {
  CallClock();
  for (;;) {
    WaitKey();
    CallClock();
    std::string key = devices_.keyboard.ReadKeyText();
    if (!key.empty()) return key;
    if (local_mode_) continue;
    uint8_t byte = 0;
    if (caller_keys_.TakeByte(byte)) return std::string(1, static_cast<char>(byte));
    if (devices_.line.SerialCharsWaiting() == 1) {
      return std::string(1, static_cast<char>(devices_.line.SerialReadChar()));
    }
  }
}

void DoorKit::PurgeInput() {
  // No FOSSIL here: an open port is always the direct driver.
  if (driver_mode_ != DriverMode::kLocal) devices_.line.SerialPurgeInput();
  caller_keys_.Clear();
  while (devices_.keyboard.Take()) {
  }
}

std::string DoorKit::PollKey() {
  std::string key = GetKey();
  if (!key.empty()) return key;
  // A caller who hangs up at a polling prompt must not hold the node until the time
  // limit; the hot keys stay with WaitKey.
  CheckLine();
  WaitForInput(TicksToSleep(UnitsUntilClockChange(), call_start_));
  return {};
}

void DoorKit::Pause(int seconds) {
  PauseTicks(static_cast<int>(static_cast<uint32_t>(std::max(seconds, 0)) * 182u / 10u));
}

void DoorKit::PauseTicks(int ticks) {
  // The pause counts from when the caller has what was printed before it.
  FlushOutput();
  const uint32_t start = devices_.clock.TickCount();
  for (;;) {
    // A caller gone or a signal ends the call here, as at any other wait. This look also
    // takes what the caller typed into the line, where it waits for after the pause.
    CheckLine();
    if (devices_.keyboard.KeyWaiting()) return;
    const uint32_t passed =
        (devices_.clock.TickCount() + platform::kTicksPerDay - start) % platform::kTicksPerDay;
    if (passed >= static_cast<uint32_t>(ticks)) return;
    int sleep = ticks - static_cast<int>(passed);
    // A carrier known only by asking is asked once a second.
    if (settings_[setting::kWatchCarrier] == 1 && devices_.line.SerialCarrierPolled()) {
      sleep = std::min(sleep, 18);
    }
    devices_.clock.Wait(PauseSources(), sleep);
  }
}

}  // namespace hgp::doorkit
