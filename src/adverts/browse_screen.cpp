/*
 * Shows one advert per call and turns the caller's key into the next screen.
 * ChooseAreaToBrowseScreen starts a browse with a fresh walk; BrowseScreen takes one step of it,
 * and going on means returning a Browse whose walk has passed the advert shown. No place in the
 * area is remembered here: it travels in the returned value.
 */
#include "adverts/browse_screen.hpp"

#include <optional>
#include <string>

#include "adverts/advert_store.hpp"
#include "adverts/area_selection.hpp"
#include "call/stored_text.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::adverts {

using platform::PcColour;

namespace {

void DrawAdvert(doorkit::DoorKit& kit, int number, const AdvertRecord& advert) {
  kit.ClearScreen();
  // A bar over the whole first row that runs 11 cells into the second, and the number
  // written over its start.
  kit.SetColour(PcColour::kBlue, PcColour::kLightGrey);
  kit.PrintLine(std::string(91, ' '));
  kit.CursorTo(1, 1);
  // Goes over the bar just drawn, so the bar has to come first; the fields then follow from the
  // second row.
  kit.PrintLine("#" + std::to_string(number) + " <-- Advert ID Number.");
  call::ShowStoredField(kit, "Date Posted...: ", advert.date_posted);
  call::ShowStoredField(kit, "Users Alias...: ", advert.poster_alias);
  call::ShowStoredField(kit, "Name Of Item..: ", advert.item_name);
  call::ShowStoredField(kit, "Price Of Item.: ", advert.price);
  kit.SetColour(PcColour::kWhite, PcColour::kBlue);
  const std::string bar = "Advert Information:";
  // Filled up to 80 cells so that the blue runs across the row: 19 characters of text and 61
  // blanks.
  kit.PrintLine(bar + std::string(80 - bar.size(), ' '));
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  for (const std::string& line : advert.description) {
    // Empty lines are left out, so the description closes up on screen.
    if (!line.empty()) call::PrintStoredLine(kit, line);
  }
  kit.PrintLine("");
  kit.SetColour(PcColour::kWhite, PcColour::kBlue);
  kit.PrintText("(R) Reply To Advert, (N) Next Advert, (D)elete Advert, (S/Q) Quit To Main Menu: ");
  // Set back after the prompt, or whatever is printed next would still be white on blue.
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
}

call::NextScreen EndOfList(doorkit::DoorKit& kit) {
  kit.PrintLine("");
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  kit.PrintLine("There Are No More Adverts/No Adverts In This Area.");
  kit.SetColour(PcColour::kCyan, PcColour::kBlack);
  kit.PrintLine("");
  kit.PrintText("Press Enter To Continue: ");
  // Any key will do.
  while (kit.PollKey().empty()) {
  }
  kit.PrintLine("");
  return call::MainMenu{};
}

}  // namespace

call::NextScreen ChooseAreaToBrowseScreen(call::DoorCall& call) {
  const AreaChoice choice = SelectArea(call);
  // An empty key means no area was chosen, and SelectArea has already settled where the call goes
  // instead.
  if (choice.area_key.empty()) return choice.otherwise;
  return call::Browse{choice.area_key, {}};
}

call::NextScreen BrowseScreen(call::DoorCall& call, const call::Browse& browse) {
  doorkit::DoorKit& kit = call.kit;
  AdvertStore store(call.files, call.door_path, call::TellOfStrayEntries(call, "an advert"));
  kit.ClearScreen();
  kit.PrintLine("Searching For Adverts...");
  // `browse` is const, so the walk advances in this copy. Answers that keep the browse going must
  // carry the copy; returning `browse` would show this advert again.
  call::Browse after_this = browse;
  const std::optional<StoredAdvert> found = store.Next(browse.area_key, after_this.walk);
  if (!found) return EndOfList(kit);
  // An advert cut short within its first six lines ends the browse.
  if (!found->record) return call::MainMenu{};
  const AdvertRecord& advert = *found->record;

  DrawAdvert(kit, found->number, advert);
  for (;;) {
    const std::string key = platform::UpperCase(kit.ReadKey());
    if (key == "R") {
      // The reply takes the poster's number and the item's name from the advert as shown, along
      // with the browse as it stands after it.
      return call::WriteMessage::ReplyToAdvert(advert.poster_number, advert.item_name, after_this);
    }
    // Returning a Browse leads to this screen again, now for the next number.
    if (key == "N" || key == "\r") return after_this;
    if (key == "S" || key == "Q") return call::MainMenu{};
    if (key == "D") {
      // The bytes go along because the deletion is judged on what the caller saw: the poster is
      // read from them, and the file is removed only if it still holds them.
      return call::DeleteFromBrowse{after_this, found->number, found->file, found->bytes};
    }
    // Any other key: nothing, not even a redraw.
  }
}

}  // namespace hgp::adverts
