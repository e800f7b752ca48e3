// The sixteen PC text colours by name, and the eight in ANSI's order. The PC counts blue,
// green, cyan, red, magenta, brown and white from 1; ANSI (ECMA-48 SGR 30-37) red,
// green, yellow, blue, magenta, cyan and white. The order swaps blue with red and cyan
// with brown, so the one table turns either numbering into the other.
#pragma once

#include <array>
#include <cstdint>

namespace hgp::platform {

// The PC's colours by their numbers: 0 to 15 for a foreground (8 to 15 are the bright
// ones), 0 to 7 for a background.
enum class PcColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr int ColourNumber(PcColour colour) {
  return static_cast<int>(colour);
}

// The attribute of `foreground` on `background`: 16 x background + foreground.
constexpr int AttributeOf(PcColour foreground, PcColour background) {
  return 16 * ColourNumber(background) + ColourNumber(foreground);
}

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
