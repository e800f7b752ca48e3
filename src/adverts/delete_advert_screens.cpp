#include "adverts/delete_advert_screens.hpp"

#include <algorithm>
#include <string>

#include "adverts/advert_store.hpp"
#include "adverts/area_selection.hpp"
#include "adverts/refused_delete_log.hpp"
#include "call/screen_file.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::adverts {

using platform::PcColour;

namespace {

constexpr std::string_view kDeleted = "Advert Deleted!";
constexpr std::string_view kDenied = "You Do Not Own This Advert. Delete Access Is Denied.";

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "That Advert Was Not Found.", and its pause.
void SayNotFound(doorkit::DoorKit& kit) {
  kit.PrintLine("");
  kit.PrintLine("That Advert Was Not Found.");
  kit.Pause(4);
}

}  // namespace

call::NextScreen DeleteFromBrowseScreen(call::DoorCall& call, const call::DeleteFromBrowse& on) {
  doorkit::DoorKit& kit = call.kit;
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  AdvertStore store(call.files, call.door_path, call::TellOfStrayEntries(call, "an advert"));
  const StoredAdvert shown{on.browse.area_key, on.advert_number, on.advert_file, on.shown, {}};
  // Blanks count here: the alias and line 3 as they stand, case aside. What decides is the
  // advert as it is now, which must be the one shown: another node may have deleted it
  // since, and another advert may have its number by now.
  if (call.caller.SysopMode || platform::SameIgnoringCase(call.caller.Alias, PosterOf(on.shown))) {
    if (store.Remove(shown) != Removal::kRemoved) {
      SayNotFound(kit);
      return on.browse;
    }
    kit.PrintLine("");
    kit.PrintLine(kDeleted);
    kit.Pause(1);
    return on.browse;
  }
  const std::optional<StoredAdvert> now = store.Read({on.advert_number, on.advert_file});
  if (!now || now->bytes != on.shown) {
    SayNotFound(kit);
    return on.browse;
  }
  // Logged before anything is shown: a print can end the call.
  LogRefusedDelete(call);
  kit.ClearScreen();
  kit.PrintLine(kDenied);
  kit.RemoteBell();
  kit.Pause(4);
  return on.browse;
}

call::NextScreen DeleteByNumberScreen(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  const AreaChoice area = SelectArea(call);
  if (area.area_key.empty()) return area.otherwise;
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-KILL.ANS");
  std::string typed;
  int length = 3;
  kit.InputLine("Enter Number Of Advert To Delete (Eg: 01): ", typed, PcColour::kLightGrey,
                PcColour::kBlack, length);
  const std::string_view entry = platform::TrimBlanks(typed);
  // Nothing, 0, 000 and letters: back to the menu without a word.
  const int32_t number = platform::ReadRoundedNumber(entry);
  if (number == 0) return call::MainMenu{};
  // Only digits name an advert (1, 01 and 001 the same one).
  if (!AllDigits(entry)) {
    SayNotFound(kit);
    return call::MainMenu{};
  }
  AdvertStore store(call.files, call.door_path, call::TellOfStrayEntries(call, "an advert"));
  const std::optional<StoredAdvert> advert = store.Find(area.area_key, number);
  if (!advert) {
    SayNotFound(kit);
    return call::MainMenu{};
  }
  // Here blanks around either name do not count.
  const std::string owner = platform::UpperCase(platform::TrimBlanks(PosterOf(advert->bytes)));
  const bool allowed = call.caller.SysopMode ||
                       owner == platform::UpperCase(platform::TrimBlanks(call.caller.Alias));
  // The file's part is done before anything is shown: a print can end the call.
  if (allowed) {
    // Gone or another advert since it was read a moment ago: not the one judged.
    if (store.Remove(*advert) != Removal::kRemoved) {
      SayNotFound(kit);
      return call::MainMenu{};
    }
  } else {
    LogRefusedDelete(call);
  }
  kit.PrintLine("");
  kit.PrintLine("");
  kit.PrintLine(allowed ? kDeleted : kDenied);
  kit.Pause(2);
  return call::MainMenu{};
}

}  // namespace hgp::adverts
