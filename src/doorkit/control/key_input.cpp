// Keys from both sides of the call: the sysop's keyboard first, then the caller's line.
// Every wait here also runs the call clock, the call check and the inactivity timer,
// and an idle door sleeps in poll() rather than asking again and again.
#include <algorithm>

#include "doorkit/control/door_kit.hpp"
#include "platform/os/signals.hpp"

namespace hgp::doorkit {

namespace {
constexpr int kInactivityHangUpTicks = 54;
using platform::WaitSource;
}  // namespace

std::string DoorKit::TakeCallerKey() {
  const uint32_t now = Ticks();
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
  if (caller_keys_.KeyReady(Ticks())) return 1;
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

// The clock's rules say how long nothing can change (KitClock); input, a lost line and
// signals all wake the wait through their descriptors. So an idle door sleeps until the
// first second in which something can change and misses nothing; only a half-typed key,
// which time alone finishes, keeps the wait to one tick.
int DoorKit::TicksToSleep(int64_t seconds, int32_t mark) {
  // A line found dead while reading has no descriptor left to wake the wait: the check
  // after it must come at once.
  if (LineCarrierLost()) return 0;
  if (devices_.keyboard.KeyUnfinished() || caller_keys_.Unfinished()) return 1;
  if (settings_[setting::kWatchCarrier] == 1 && devices_.line.SerialCarrierPolled()) seconds = 1;
  return kit_clock_.TicksUntilSeconds(Ticks(), seconds, mark);
}

int DoorKit::TicksToSleepForClock() {
  return TicksToSleep(kit_clock_.SecondsUntilChange(Ticks(), settings_[setting::kWarningSeconds]),
                      kit_clock_.call_start());
}

void DoorKit::ReleaseTimeSlice(int max_ticks) {
  WaitForInput(max_ticks);
}

void DoorKit::WaitKey() {
  // The count starts afresh at every wait, so every key restarts it.
  InactivityCount inactivity(Ticks(), inactivity_limit_);
  for (;;) {
    if (KeyReady() == 1) return;
    if (settings_[setting::kReleaseTimeSlice] == 1) {
      const int64_t seconds = std::min<int64_t>(
          kit_clock_.SecondsUntilChange(Ticks(), settings_[setting::kWarningSeconds]),
          inactivity.SecondsUntilChange(Ticks()));
      ReleaseTimeSlice(TicksToSleep(seconds, inactivity.start()));
    }
    CheckCall();
    // The count as it stood before the clock's refresh, which may print and wait.
    const int32_t idle = inactivity.IdleSeconds(Ticks());
    CallClock();
    if (inactivity.WarningDue(idle)) {
      RemoteBell();
      PrintLine(messages_[message::kInactivityWarning]);
      inactivity.NoteWarningGiven();
    }
    if (inactivity.TimedOut(idle)) {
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
  WaitForInput(TicksToSleepForClock());
  return {};
}

void DoorKit::Pause(int seconds) {
  PauseTicks(TicksOfPause(seconds));
}

void DoorKit::PauseTicks(int ticks) {
  // The pause counts from when the caller has what was printed before it.
  FlushOutput();
  const uint32_t start = Ticks();
  for (;;) {
    // A caller gone or a signal ends the call here, as at any other wait. This look also
    // takes what the caller typed into the line, where it waits for after the pause.
    CheckLine();
    if (devices_.keyboard.KeyWaiting()) return;
    const uint32_t passed = TicksSince(start, Ticks());
    if (passed >= static_cast<uint32_t>(ticks)) return;
    int sleep = ticks - static_cast<int>(passed);
    // A carrier known only by asking is asked once a second.
    if (settings_[setting::kWatchCarrier] == 1 && devices_.line.SerialCarrierPolled()) {
      sleep = std::min(sleep, kTicksPerKitSecond);
    }
    devices_.clock.Wait(PauseSources(), sleep);
  }
}

}  // namespace hgp::doorkit
