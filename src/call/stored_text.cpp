/*
 * Puts stored values through ShownText before the kit prints them.
 */
#include "call/stored_text.hpp"

#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::call {

using platform::PcColour;

void PrintStoredLine(doorkit::DoorKit& kit, std::string_view text) {
  kit.PrintLine(platform::ShownText(text));
}

// The label goes out as given, without ShownText, so stored text belongs in `value`. No earlier
// colour is put back afterwards.
void ShowStoredField(doorkit::DoorKit& kit, std::string_view label, std::string_view value) {
  kit.SetColour(PcColour::kLightGreen, PcColour::kBlack);
  kit.PrintText(label);
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  PrintStoredLine(kit, value);
}

}  // namespace hgp::call
