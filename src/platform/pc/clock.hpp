// Time as the door counts it: BIOS timer ticks since local midnight, about 18.2 a
// second, and the waits built on it. Every wait of the door goes through here, so a
// fake clock can move time on instead of sleeping.
#pragma once

#include <cstdint>
#include <span>

namespace hgp::platform {

// The BIOS counts 1,573,040 ticks a day (0x1800B0), back to 0 at midnight.
inline constexpr uint32_t kTicksPerDay = 1573040;
inline constexpr double kTicksPerSecond = kTicksPerDay / 86400.0;

// One thing a wait watches: a descriptor, and whether the wait ends when it turns
// readable (input, a signal, a child that ended), writable (a line that takes output
// again) or only when it hangs up or fails (the output of a caller who may go). A
// negative descriptor is left out.
struct WaitSource {
  enum class Ready { kReadable, kWritable, kHungUp };
  int descriptor = -1;
  Ready ready = Ready::kReadable;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Ticks since local midnight, 0 to kTicksPerDay - 1.
  virtual uint32_t TickCount() = 0;

  // Waits until the tick counter has changed |ticks| times; 0 does not wait. A signal
  // the door acts on (platform::PendingSignal: a hang-up, a request to stop) ends the
  // delay, and one already pending lets it wait not at all: the door is to leave now.
  virtual void DelayTicks(int ticks) = 0;

  // Sleeps until one of `sources` is ready or `max_ticks` ticks have passed, whichever
  // comes first. This is where an idle door spends its time: blocked, never spinning.
  virtual void Wait(std::span<const WaitSource> sources, int max_ticks) = 0;
};

}  // namespace hgp::platform
