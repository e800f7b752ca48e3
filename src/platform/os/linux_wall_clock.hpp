// The wall clock of a real machine: the system's time in its local time zone.
#pragma once

#include "platform/pc/wall_clock.hpp"

namespace hgp::platform {

class LinuxWallClock final : public WallClock {
 public:
  DateAndTime Now() const override;
};

}  // namespace hgp::platform
