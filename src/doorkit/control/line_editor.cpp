// The one line editor of the door: a prompt, a field of the maximum length in the
// caller's chosen colour, echo, backspace and ESC to erase all, Enter to finish. Only
// characters go into the entry: what one caller types is shown to others, so a control
// byte (a form feed, the ESC of a sequence a terminal answers) does nothing here.
#include <cctype>
#include <string>

#include "doorkit/control/door_kit.hpp"
#include "platform/text/control_bytes.hpp"
#include "platform/text/text.hpp"

namespace hgp::doorkit {

namespace {
using platform::kBackspace;
using platform::kCarriageReturn;
using platform::kDelete;
using platform::kEscape;
using platform::kNul;
}  // namespace

void DoorKit::InputLine(std::string_view prompt, std::string& result, platform::PcColour foreground,
                        platform::PcColour background, int& maximum_length) {
  // The caller's colour before the field, given back after it (blink bit and all).
  const int attribute = emulator_.attribute();
  const auto old_foreground = static_cast<platform::PcColour>(attribute % 16);
  const auto old_background = static_cast<platform::PcColour>(attribute / 16);

  PrintText(prompt);
  result.clear();
  bool upper_case = false;
  if (maximum_length < 0) {
    maximum_length = -maximum_length;
    upper_case = true;
  }
  SetColour(foreground, background);
  // The field in the input colour, and the cursor back to its first column.
  PrintText(std::string(static_cast<size_t>(maximum_length), ' ') + "\x1b[" +
            std::to_string(maximum_length) + "D");

  for (;;) {
    WaitKey();
    char key = ReadLineKey()[0];
    if (upper_case) key = platform::AsciiUpper(key);
    if (key == kNul) continue;  // an extended local key
    if (key == kCarriageReturn) break;
    if (key == kEscape) {
      EraseBack(static_cast<int>(result.size()));
      result.clear();
    } else if (key == kBackspace || key == kDelete) {
      // DEL too: the Backspace key of PuTTY and of most Linux terminals sends it.
      if (!result.empty()) {
        result.pop_back();
        EraseBack(1);
      }
    } else if (platform::IsControlByte(key)) {
      // Not a character: dropped, as a key with nothing to type.
    } else if (static_cast<int>(result.size()) < maximum_length) {
      PrintText(std::string(1, key));
      result += key;
    }
  }
  SetColour(old_foreground, old_background);
  NewLines(1);
}

}  // namespace hgp::doorkit
