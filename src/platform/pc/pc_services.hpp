// The answers a Linux machine gives to the PC services a door asks about: there is no
// multitasker to hand time slices to (the door waits in poll() instead), no DESQview,
// no FOSSIL driver, and the local screen is a colour text screen.
#pragma once

namespace hgp::platform {

// 0 plain DOS, 1 Windows, 2 DESQview, 3 DoubleDOS, 4 PC-MOS, 5 OS/2: Linux is none of them.
inline int DetectMultitasker() {
  return 0;
}

enum class DisplayAdapter { kMonochrome, kColour };
inline DisplayAdapter DetectDisplayAdapter() {
  return DisplayAdapter::kColour;
}

}  // namespace hgp::platform
