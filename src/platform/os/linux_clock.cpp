/*
 * Turns two time readings into a tick count and waits in poll() while frames and companions keep
 * running. The local time of day is read once at construction, and the steady clock carries it on.
 * TickCount and MillisecondsForTicks both count from that sum. DelayTicks and Wait turn ticks into
 * a deadline on the monotonic clock and hand it to Sleep, which cuts the wait at each frame that
 * falls due.
 */
#include "platform/os/linux_clock.hpp"

#include <poll.h>
#include <time.h>

#include <vector>

#include "platform/os/monotonic_time.hpp"
#include "platform/os/signals.hpp"

namespace hgp::platform {

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;

int64_t MillisecondsSinceLocalMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Taken from the broken-down local time, so the zone offset is already in it: 01:02:03.004 gives
  // 3723 seconds, then 3723004.
  int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

uint32_t TicksFromMilliseconds(int64_t milliseconds_since_midnight) {
  // Multiplied before dividing, or every time short of a full day would give 0; 43200000 gives
  // half of kTicksPerDay.
  int64_t ticks = milliseconds_since_midnight * kTicksPerDay / kMillisecondsPerDay;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

LinuxClock::LinuxClock()
    : LinuxClock(TimeSources{MillisecondsSinceLocalMidnight, MonotonicMilliseconds}) {}

LinuxClock::LinuxClock(TimeSources sources) : sources_(std::move(sources)) {
  start_time_of_day_ = sources_.local_time_of_day();
  start_steady_ = sources_.steady();
}

int64_t LinuxClock::DayMilliseconds() {
  return start_time_of_day_ + (sources_.steady() - start_steady_);
}

uint32_t LinuxClock::TickCount() {
  return TicksFromMilliseconds(DayMilliseconds() % kMillisecondsPerDay);
}

int64_t LinuxClock::MillisecondsForTicks(int ticks) {
  const int64_t now = DayMilliseconds();
  const int64_t current = now * kTicksPerDay / kMillisecondsPerDay;
  const int64_t target_tick = current + ticks;
  // Rounded up to the first millisecond that counts as the target tick; rounded down, the wait
  // could end one tick early. The day is left unwrapped, so a target past midnight still lies
  // ahead of now.
  const int64_t target = (target_tick * kMillisecondsPerDay + kTicksPerDay - 1) / kTicksPerDay;
  return target > now ? target - now : 0;
}

int64_t LinuxClock::RunFrames() {
  int64_t soonest = -1;
  const auto note = [&soonest](int due) {
    if (due < 0) return;
    // Delays become absolute times, so hooks that run one after another can be compared; 0 means
    // due at once.
    const int64_t at = MonotonicMilliseconds() + due;
    if (soonest < 0 || at < soonest) soonest = at;
  };
  for (const std::function<int()>& hook : frame_hooks_) note(hook());
  for (SleepCompanion* companion : companions_) note(companion->Frame());
  return soonest;
}

void LinuxClock::Sleep(std::span<const WaitSource> sources, int64_t deadline) {
  int64_t frame_at = RunFrames();
  std::vector<pollfd> watched;
  std::vector<size_t> companion_starts;
  for (;;) {
    const int64_t now = MonotonicMilliseconds();
    if (frame_at >= 0 && frame_at <= now) frame_at = RunFrames();
    // Checked after the frames and before poll(), so a deadline already reached still draws but
    // never blocks.
    if (deadline <= now) return;
    watched.clear();
    for (const WaitSource& source : sources) {
      if (source.descriptor < 0) continue;
      // POLLHUP and POLLERR are always reported; kHungUp asks for nothing else.
      short events = POLLIN;
      if (source.ready == WaitSource::Ready::kWritable) events = POLLOUT;
      if (source.ready == WaitSource::Ready::kHungUp) events = 0;
      watched.push_back(pollfd{source.descriptor, events, 0});
    }
    const size_t own = watched.size();
    // The companions' descriptors are asked for afresh each time: what they watch
    // changes as they serve (a monitor that came or went).
    companion_starts.clear();
    for (SleepCompanion* companion : companions_) {
      companion_starts.push_back(watched.size());
      companion->AddSources(watched);
    }
    // A closing bound, so that each companion's entries end where the next begin: starts of 2, 3,
    // 3 give the first one entry and the second none.
    companion_starts.push_back(watched.size());
    const int64_t until = frame_at >= 0 && frame_at < deadline ? frame_at : deadline;
    // Never negative, which poll() would take as no timeout: the deadline is past now, and a frame
    // that was due has been run again.
    const int ready = poll(watched.data(), watched.size(), static_cast<int>(until - now));
    if (ready < 0) {
      // A signal came: the door has something to look at.
      return;
    }
    if (ready == 0) continue;
    bool served = false;
    for (size_t index = 0; index < companions_.size(); ++index) {
      const std::span<const pollfd> entries(watched.data() + companion_starts[index],
                                            companion_starts[index + 1] - companion_starts[index]);
      for (const pollfd& entry : entries) {
        if (entry.revents == 0) continue;
        companions_[index]->Serve(entries);
        served = true;
        break;
      }
    }
    for (size_t index = 0; index < own; ++index) {
      if (watched[index].revents != 0) return;
    }
    // What was served may want a frame at once (a monitor that has just attached).
    if (served) frame_at = RunFrames();
  }
}

void LinuxClock::DelayTicks(int ticks) {
  if (ticks < 0) ticks = -ticks;
  if (ticks == 0) return;
  const int64_t deadline = MonotonicMilliseconds() + MillisecondsForTicks(ticks);
  // Only a signal the door acts on cuts the delay short; any other that interrupts the
  // poll (none is handled but these) is slept past.
  const WaitSource signalled{SignalWaitDescriptor(), WaitSource::Ready::kReadable};
  // PendingSignal leaves the signal noted for the caller. One that arrives just before poll()
  // still wakes it through the descriptor.
  while (PendingSignal() == DoorSignal::kNone && MonotonicMilliseconds() < deadline) {
    Sleep({&signalled, 1}, deadline);
  }
}

void LinuxClock::Wait(std::span<const WaitSource> sources, int max_ticks) {
  int64_t deadline =
      MonotonicMilliseconds() + (max_ticks > 0 ? MillisecondsForTicks(max_ticks) : 0);
  Sleep(sources, deadline);
}

}  // namespace hgp::platform
