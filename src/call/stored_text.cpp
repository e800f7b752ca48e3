#include "call/stored_text.hpp"

#include "platform/text/text.hpp"

namespace hgp::call {

void PrintStoredLine(doorkit::DoorKit& kit, std::string_view text) {
  kit.PrintLine(platform::ShownText(text));
}

void ShowStoredField(doorkit::DoorKit& kit, std::string_view label, std::string_view value) {
  kit.SetColour(10, 0);
  kit.PrintText(label);
  kit.SetColour(7, 0);
  PrintStoredLine(kit, value);
}

}  // namespace hgp::call
