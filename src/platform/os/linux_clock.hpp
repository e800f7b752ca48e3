// The clock of a real machine: ticks since local midnight as the call began, counted on
// from there by the monotonic clock, and waits in poll().
#pragma once

#include <poll.h>

#include <functional>
#include <span>
#include <vector>

#include "platform/pc/clock.hpp"

namespace hgp::platform {

// Something that lives beside the door's waits without the door knowing of it: a
// presenter that draws frames while the door sleeps, and serves descriptors of its own
// (a monitor's socket) meanwhile. What it serves never ends a wait; what the door waits
// for does.
class SleepCompanion {
 public:
  virtual ~SleepCompanion() = default;
  // Runs before every sleep, after every service and when it asked to: the milliseconds
  // after which it wants to run again (a frame left for the frame rate), -1 for never.
  virtual int Frame() = 0;
  // Appends the descriptors it wants watched during the sleep.
  virtual void AddSources(std::vector<pollfd>& /*watched*/) {}
  // The entries it appended, with what poll() found; runs when any of them is ready.
  virtual void Serve(std::span<const pollfd> /*ready*/) {}
};

class LinuxClock final : public Clock {
 public:
  // The two readings the clock is made of: the local time of day (milliseconds since
  // local midnight), read once when the clock is made, and a steady count of
  // milliseconds that carries it on.
  struct TimeSources {
    std::function<int64_t()> local_time_of_day;
    std::function<int64_t()> steady;
  };
  LinuxClock();
  explicit LinuxClock(TimeSources sources);

  // The local time of day at the clock's start plus the steady time since, wrapping at
  // a day: a change of the wall clock (summer time, a stepped clock) moves no tick, and
  // midnight still comes round once a day.
  uint32_t TickCount() override;
  void DelayTicks(int ticks) override;
  void Wait(std::span<const WaitSource> sources, int max_ticks) override;

  // Runs before every sleep (the console draws what changed since the last wait, so a
  // burst of output costs one redraw), and again when it asked to: it returns the
  // milliseconds after which it wants to run again (a frame left for the frame rate), or
  // -1 when it has nothing left. The sleep is cut into pieces to call it then. Every hook
  // added runs.
  void AddFrameHook(std::function<int()> hook) { frame_hooks_.push_back(std::move(hook)); }
  // A companion of every sleep from now on (not owned; it must outlive the clock's use).
  void AddCompanion(SleepCompanion& companion) { companions_.push_back(&companion); }

 private:
  // Milliseconds since local midnight as this clock counts them (not wrapped).
  int64_t DayMilliseconds();
  // Milliseconds until the tick counter has changed `ticks` times from now.
  int64_t MillisecondsForTicks(int ticks);
  // Sleeps until `deadline` (monotonic milliseconds), a watched source is ready or a
  // signal interrupts, calling the hooks before and during the sleep.
  void Sleep(std::span<const WaitSource> sources, int64_t deadline);
  // Runs every frame hook and companion: the soonest time one wants to run again, on
  // the monotonic clock; -1 for never.
  int64_t RunFrames();

  TimeSources sources_;
  int64_t start_time_of_day_ = 0;
  int64_t start_steady_ = 0;
  std::vector<std::function<int()>> frame_hooks_;
  std::vector<SleepCompanion*> companions_;
};

// Ticks for a time of day given in milliseconds since local midnight.
uint32_t TicksFromMilliseconds(int64_t milliseconds_since_midnight);

}  // namespace hgp::platform
