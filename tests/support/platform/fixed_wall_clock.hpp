// A wall clock that says what a test sets, so that the dates and times the door writes
// into its files are known to the byte.
#pragma once

#include "platform/pc/wall_clock.hpp"

namespace hgp::testing {

class FixedWallClock final : public platform::WallClock {
 public:
  platform::DateAndTime Now() const override { return now; }
  platform::DateAndTime now{2024, 5, 17, 14, 0, 0};
};

}  // namespace hgp::testing
