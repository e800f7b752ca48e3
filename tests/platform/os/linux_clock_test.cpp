// The machine's clock as the door counts it: ticks since local midnight at the start of
// the call, carried on by a steady clock, so that a change of the wall clock moves no
// tick and midnight still comes round.
#include "platform/os/linux_clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace hgp::platform {
namespace {

constexpr int64_t kHour = 3600 * 1000;

int64_t At(int hours, int minutes, int seconds, int milliseconds = 0) {
  return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + milliseconds;
}

TEST(LinuxClock, CountsOnFromTheStartWhateverTheWallClockDoesAndWrapsAtMidnight) {
  int64_t wall = At(23, 59, 58);
  int64_t steady = 123456;
  LinuxClock clock({[&] { return wall; }, [&] { return steady; }});
  EXPECT_EQ(clock.TickCount(), TicksFromMilliseconds(At(23, 59, 58)));

  wall -= kHour;  // the autumn change
  steady += 500;
  EXPECT_EQ(clock.TickCount(), TicksFromMilliseconds(At(23, 59, 58, 500)));

  wall += 2 * kHour;  // the spring change, or a clock stepped forward
  steady += 1000;
  EXPECT_EQ(clock.TickCount(), TicksFromMilliseconds(At(23, 59, 59, 500)));

  steady += 1500;  // midnight
  EXPECT_EQ(clock.TickCount(), TicksFromMilliseconds(At(0, 0, 1)));
  steady += 24 * kHour;  // and the next one
  EXPECT_EQ(clock.TickCount(), TicksFromMilliseconds(At(0, 0, 1)));
}

}  // namespace
}  // namespace hgp::platform
