// The eight PC text colours in ANSI's order. The PC counts blue, green, cyan, red,
// magenta, brown and white from 1; ANSI (ECMA-48 SGR 30-37) red, green, yellow, blue,
// magenta, cyan and white. The order swaps blue with red and cyan with brown, so the one
// table turns either numbering into the other.
#pragma once

#include <array>
#include <cstdint>

namespace hgp::platform {

inline constexpr std::array<uint8_t, 8> kPcAnsiColourSwap = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour (0 to 7) of a PC colour; only its low three bits count.
constexpr int AnsiColourOfPc(int pc_colour) {
  return kPcAnsiColourSwap[static_cast<size_t>(pc_colour & 7)];
}
// The PC colour (0 to 7) of an ANSI colour; only its low three bits count.
constexpr int PcColourOfAnsi(int ansi_colour) {
  return kPcAnsiColourSwap[static_cast<size_t>(ansi_colour & 7)];
}

static_assert(
    [] {
      for (int colour = 0; colour < 8; ++colour) {
        if (PcColourOfAnsi(AnsiColourOfPc(colour)) != colour) return false;
      }
      return true;
    }(),
    "the swap is its own inverse");

}  // namespace hgp::platform
