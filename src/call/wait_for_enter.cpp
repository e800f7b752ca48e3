/*
 * Waits for Enter through the kit's line input, dropping the answer on return.
 */
#include "call/wait_for_enter.hpp"

#include <string>

namespace hgp::call {

void WaitForEnter(doorkit::DoorKit& kit, std::string_view prompt, platform::PcColour foreground,
                  int length) {
  std::string answer;
  kit.InputLine(prompt, answer, foreground, platform::PcColour::kBlack, length);
}

}  // namespace hgp::call
