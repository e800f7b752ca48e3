/*
 * Breaks the system time down in the local zone; tm_year 124 and tm_mon 0 become 2024 and 1.
 */
#include "platform/os/linux_wall_clock.hpp"

#include <time.h>

namespace hgp::platform {

DateAndTime LinuxWallClock::Now() const {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return DateAndTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace hgp::platform
