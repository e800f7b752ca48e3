// The clock of a real machine: ticks from the local wall clock, waits in poll().
#pragma once

#include <functional>

#include "platform/clock.hpp"

namespace hgp::platform {

class LinuxClock final : public Clock {
 public:
  uint32_t TickCount() override;
  void DelayTicks(int ticks) override;
  void WaitForInput(std::span<const int> descriptors, int max_ticks) override;

  // Runs before every sleep: the console draws what changed since the last wait, so
  // a burst of output costs one redraw.
  void SetBeforeSleep(std::function<void()> hook) { before_sleep_ = std::move(hook); }
  // Like SetBeforeSleep, for a hook that may put work off: it returns the milliseconds
  // after which it wants to run again (a frame left for the frame rate), or -1 when it
  // has nothing left. The sleep is cut into pieces to call it then.
  void SetFrameHook(std::function<int()> hook) { frame_hook_ = std::move(hook); }

 private:
  // Sleeps until `deadline` (monotonic milliseconds) or, when `stop_on_input`, until a
  // watched descriptor is readable, calling the hooks before and during the sleep.
  void Sleep(std::span<const int> descriptors, int64_t deadline, bool stop_on_input);

  std::function<void()> before_sleep_;
  std::function<int()> frame_hook_;
};

// Ticks for a time of day given in milliseconds since local midnight.
uint32_t TicksFromMilliseconds(int64_t milliseconds_since_midnight);

}  // namespace hgp::platform
