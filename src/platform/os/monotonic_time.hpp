// The machine's steady count of milliseconds: never stepped by a change of the wall
// clock, so what is timed with it (the call clock, a key sequence, a frame) keeps its
// length across summer time and a clock set by hand.
#pragma once

#include <cstdint>

namespace hgp::platform {

// Milliseconds of CLOCK_MONOTONIC, from some fixed start.
int64_t MonotonicMilliseconds();

}  // namespace hgp::platform
