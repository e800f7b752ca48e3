/*
 * Waits through the kit's line editor, whose answer and adjusted length stay local.
 */
#include "call/wait_for_enter.hpp"

#include <string>

namespace hgp::call {

void WaitForEnter(doorkit::DoorKit& kit, std::string_view prompt, int foreground, int length) {
  std::string answer;
  kit.InputLine(prompt, answer, foreground, 0, length);
}

}  // namespace hgp::call
