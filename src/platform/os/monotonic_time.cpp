/*
 * Folds CLOCK_MONOTONIC into whole milliseconds, rounding down: 2 s and 3999999 ns give 2003.
 */
#include "platform/os/monotonic_time.hpp"

#include <time.h>

namespace hgp::platform {

int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace hgp::platform
