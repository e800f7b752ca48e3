#include "adverts/post_advert_screen.hpp"

#include <string>
#include <vector>

#include "adverts/advert_store.hpp"
#include "adverts/area_selection.hpp"
#include "call/screen_file.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::adverts {

using platform::PcColour;

namespace {

constexpr int kItemLength = 62;
constexpr int kPriceLength = 61;  // as typed, after the "$" the screen shows
constexpr int kDescriptionLength = 59;

// An answer in a field of `length` cells, the field's colours `foreground` on `background`.
std::string Ask(doorkit::DoorKit& kit, std::string_view prompt, PcColour foreground,
                PcColour background, int length) {
  std::string answer;
  kit.InputLine(prompt, answer, foreground, background, length);
  return answer;
}

// The answer written again over its coloured field, in plain grey, as far as the field went.
void Redraw(doorkit::DoorKit& kit, int row, std::string_view text, size_t field) {
  kit.CursorTo(row, 18);
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  kit.PrintLine(std::string(text) + std::string(field - text.size(), ' '));
}

// Up to ten lines, ended by the first empty one; none when the first is empty.
std::vector<std::string> AskDescription(doorkit::DoorKit& kit) {
  std::vector<std::string> lines;
  while (lines.size() < kMostDescriptionLines) {
    kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
    const std::string number = platform::ZeroPadded(std::to_string(lines.size() + 1), 2);
    std::string line = Ask(kit, "Line " + number + "/10: ", PcColour::kYellow, PcColour::kBlue,
                           kDescriptionLength);
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

call::NextScreen PostAdvertScreen(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  kit.ClearScreen();
  const AreaChoice area = SelectArea(call);
  if (area.area_key.empty()) return area.otherwise;

  // The screen leaves the cursor at the start of row 4, where the item is asked.
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-ADD.ANS");
  kit.SetColour(PcColour::kYellow, PcColour::kBlack);
  const std::string item(platform::TrimBlanks(
      Ask(kit, "Name Of Item...: ", PcColour::kLightGrey, PcColour::kBlue, kItemLength)));
  Redraw(kit, 4, item, kItemLength);
  if (item.empty()) return call::MainMenu{};

  kit.SetColour(PcColour::kYellow, PcColour::kBlack);
  kit.PrintText("Price Of Item..: ");
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlue);
  kit.PrintText("$");
  std::string price(
      platform::TrimBlanks(Ask(kit, "", PcColour::kLightGrey, PcColour::kBlue, kPriceLength)));
  if (!price.empty() && price[0] == '$') price.erase(0, 1);  // the one the screen shows
  // 0.50, Free, .50, $$5 and nothing at all are no price.
  if (price.empty() || price[0] < '1' || price[0] > '9') return call::MainMenu{};
  Redraw(kit, 5, "$" + price, kPriceLength + 1);

  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-LINE.ANS");
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  kit.PrintLine("");
  kit.PrintLine("Start Your Advert Below. Enter A Blank Line To Save Your Advert.");
  kit.PrintLine("");
  std::vector<std::string> description = AskDescription(kit);
  if (description.empty()) return call::MainMenu{};

  const AdvertRecord advert{platform::DateText(call.wall_clock.Now()),
                            platform::UpperCase(call.caller.Alias),
                            call.caller.CallerNumber,
                            item,
                            "$" + price,
                            std::move(description)};
  // Saved whole before anything more is shown: a print can end the call.
  AdvertStore(call.files, call.door_path).Add(area.area_key, advert);
  kit.PrintLine("");
  kit.SetColour(PcColour::kCyan, PcColour::kBlack);
  kit.PrintLine("Saving Advert...");
  kit.Pause(1);
  kit.PrintLine("");
  kit.PrintLine("Advert Saved!");
  kit.Pause(1);
  return call::MainMenu{};
}

}  // namespace hgp::adverts
