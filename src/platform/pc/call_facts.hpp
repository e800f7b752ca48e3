// What the door knows of its call that someone watching from outside may ask (a
// listing of the running calls): the kit keeps it up to date, whoever shows the call
// elsewhere reads it.
#pragma once

#include <cstdint>

namespace hgp::platform {

struct CallFacts {
  int32_t seconds_left = 0;  // as the call clock counted them at its last refresh
};

}  // namespace hgp::platform
