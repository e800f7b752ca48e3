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

 private:
  std::function<void()> before_sleep_;
};

// Ticks for a time of day given in milliseconds since local midnight.
uint32_t TicksFromMilliseconds(int64_t milliseconds_since_midnight);

}  // namespace hgp::platform
