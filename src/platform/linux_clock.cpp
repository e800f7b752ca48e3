/*
 * Counts the ticks of the local day and sleeps in poll() until a deadline, a ready descriptor or a
 * signal. The wall clock is read at construction; from then on the time of day is that reading
 * plus the steady time elapsed, so setting the system clock does not move the ticks. DelayTicks
 * and Wait turn ticks into a deadline on the monotonic clock and leave the waiting to Sleep, which
 * also runs the hooks.
 */
#include "platform/linux_clock.hpp"

#include <poll.h>
#include <time.h>

#include <vector>

#include "platform/monotonic_time.hpp"

namespace hgp::platform {

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;

int64_t MillisecondsSinceLocalMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

uint32_t TicksFromMilliseconds(int64_t milliseconds_since_midnight) {
  int64_t ticks = milliseconds_since_midnight * kTicksPerDay / kMillisecondsPerDay;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

LinuxClock::LinuxClock()
    : LinuxClock(TimeSources{MillisecondsSinceLocalMidnight, MonotonicMilliseconds}) {}

LinuxClock::LinuxClock(TimeSources sources) : sources_(std::move(sources)) {
  start_time_of_day_ = sources_.local_time_of_day();
  start_steady_ = sources_.steady();
}

// Runs on past midnight; TickCount wraps it. A start at 23:59:59 plus 2 s gives 86401000 here and
// 1000 there.
int64_t LinuxClock::DayMilliseconds() {
  return start_time_of_day_ + (sources_.steady() - start_steady_);
}

uint32_t LinuxClock::TickCount() {
  return TicksFromMilliseconds(DayMilliseconds() % kMillisecondsPerDay);
}

// Counts to tick boundaries, so one tick asked for in mid-tick lasts only the rest of it. Rounding
// the target up keeps the wait from ending a fraction early, still in the tick before.
int64_t LinuxClock::MillisecondsForTicks(int ticks) {
  const int64_t now = DayMilliseconds();
  const int64_t current = now * kTicksPerDay / kMillisecondsPerDay;
  const int64_t target_tick = current + ticks;
  const int64_t target = (target_tick * kMillisecondsPerDay + kTicksPerDay - 1) / kTicksPerDay;
  return target > now ? target - now : 0;
}

void LinuxClock::Sleep(std::span<const WaitSource> sources, int64_t deadline,
                       bool stop_when_ready) {
  if (before_sleep_) before_sleep_();
  // When the frame hook wants to run again, on the monotonic clock; -1 for never.
  auto next_frame = [this]() -> int64_t {
    const int due = frame_hook_ ? frame_hook_() : -1;
    return due < 0 ? -1 : MonotonicMilliseconds() + due;
  };
  int64_t frame_at = next_frame();
  std::vector<pollfd> watched;
  for (const WaitSource& source : sources) {
    if (source.descriptor < 0) continue;
    const short events = source.ready == WaitSource::Ready::kWritable ? POLLOUT : POLLIN;
    watched.push_back(pollfd{source.descriptor, events, 0});
  }
  for (;;) {
    const int64_t now = MonotonicMilliseconds();
    if (frame_at >= 0 && frame_at <= now) frame_at = next_frame();
    if (deadline <= now) return;
    // With now at 1000, a frame at 1020 and the deadline at 1055, this poll gets 20 ms and the
    // hook runs on the next pass.
    const int64_t until = frame_at >= 0 && frame_at < deadline ? frame_at : deadline;
    const int ready = poll(watched.data(), watched.size(), static_cast<int>(until - now));
    // Something is ready, or a signal came: either way the door has something to look at.
    if (ready != 0 && stop_when_ready) return;
  }
}

void LinuxClock::DelayTicks(int ticks) {
  if (ticks < 0) ticks = -ticks;
  if (ticks == 0) return;
  // A signal ends the poll early; a delay is only cut short by the end of the door.
  Sleep({}, MonotonicMilliseconds() + MillisecondsForTicks(ticks), false);
}

void LinuxClock::Wait(std::span<const WaitSource> sources, int max_ticks) {
  int64_t deadline =
      MonotonicMilliseconds() + (max_ticks > 0 ? MillisecondsForTicks(max_ticks) : 0);
  Sleep(sources, deadline, true);
}

}  // namespace hgp::platform
