// libvterm's colours read back as PC colours, for the tests that use libvterm as the
// caller's terminal. Only include where the test links libvterm.
#pragma once

#include <vterm.h>

namespace hgp::testing {

// 0 to 15 for an indexed colour (ANSI numbers its colours in another order than the PC),
// 7 or 0 for the terminal's default foreground or background, -1 for anything else.
inline int PcColourOf(const VTermColor& colour, bool foreground) {
  // Written out here rather than taken from the door's own table, so that a fault in
  // that table cannot hide from the tests that read libvterm through this one.
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return foreground ? 7 : 0;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  const int index = colour.indexed.idx;
  return kAnsiToPc[index % 8] | (index >= 8 ? 8 : 0);
}

}  // namespace hgp::testing
