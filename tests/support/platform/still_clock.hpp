// A clock that stands still until the door waits or a test moves it: each wait passes
// its whole time at once, so an hour of waiting takes no real time. For tests of one
// screen or one store, and the fuzz targets, that need no scripted call around them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/pc/clock.hpp"

namespace hgp::testing {

class StillClock final : public platform::Clock {
 public:
  explicit StillClock(uint64_t start_ticks = 0) : ticks_(start_ticks) {}

  uint32_t TickCount() override { return static_cast<uint32_t>(ticks_ % platform::kTicksPerDay); }
  void DelayTicks(int ticks) override {
    if (before_wait) before_wait();
    Advance(ticks);
  }
  // The wait's time passes, then `after_wait` runs: where a fake line lets the caller's
  // next keys arrive.
  void Wait(std::span<const platform::WaitSource>, int max_ticks) override {
    if (before_wait) before_wait();
    Advance(max_ticks > 0 ? max_ticks : 1);
    if (after_wait) after_wait();
  }

  void Advance(int64_t ticks) {
    if (ticks > 0) ticks_ += static_cast<uint64_t>(ticks);
  }
  // Ticks since the clock began, not wrapped at midnight.
  uint64_t ticks() const { return ticks_; }

  // Runs as each wait or delay begins (a rig checks there that the door sent what it
  // printed), and after each wait.
  std::function<void()> before_wait;
  std::function<void()> after_wait;

 private:
  uint64_t ticks_;
};

}  // namespace hgp::testing
