#include "adverts/area_selection.hpp"

#include <string>

#include "adverts/advert_store.hpp"
#include "call/probe_file.hpp"
#include "call/screen_file.hpp"
#include "call/stored_text.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::adverts {

using platform::PcColour;

namespace {

constexpr int kAreasPerPage = 17;
// Far more areas than the four-character answer can choose from; a longer list is shown
// as far.
constexpr platform::ReadLimit kAreaListLimit{1 << 20, platform::ReadLimit::Beyond::kLeft};

// "More (Y/n): " after a full page: true to list on (Y or Enter, which clear the screen
// and show the area screen again), false to stop listing (N, which erases the prompt).
bool ListMore(doorkit::DoorKit& kit, call::DoorCall& call, const std::string& screen) {
  kit.PrintLine("");
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  const std::string prompt = "More (Y/n): ";
  kit.PrintText(prompt);
  for (;;) {
    const std::string key = platform::UpperCase(kit.ReadKey());
    if (key == "Y" || key == "\r") {
      kit.ClearScreen();
      call::ShowScreenFile(kit, call.files, screen);
      return true;
    }
    if (key == "N") {
      kit.EraseBack(static_cast<int>(prompt.size()));
      return false;
    }
  }
}

// Lists the areas, numbered from 1, as far as the caller lets it; the count listed.
int ListAreas(call::DoorCall& call, platform::LineReader& areas, const std::string& screen) {
  doorkit::DoorKit& kit = call.kit;
  int listed = 0;
  int on_page = 0;
  while (!areas.AtEnd()) {
    const std::string name = areas.ReadLine();
    ++listed;
    ++on_page;
    kit.SetColour(PcColour::kYellow, PcColour::kBlack);
    kit.PrintText((listed < 10 ? "0" : "") + std::to_string(listed) + ". ");
    kit.SetColour(PcColour::kGreen, PcColour::kBlack);
    call::PrintStoredLine(kit, name);
    if (on_page == kAreasPerPage) {
      on_page = 0;
      if (!ListMore(kit, call, screen)) return listed;
    }
  }
  kit.PrintLine("");
  return listed;
}

}  // namespace

std::optional<std::vector<std::string>> ReadAreaNames(platform::Files& files,
                                                      std::string_view path) {
  const std::optional<call::ProbedFile> list = call::ReadIfPresent(files, path, kAreaListLimit);
  if (!list) return std::nullopt;
  platform::LineReader lines(list->bytes, platform::LineBreaks::kCrLfOrLf, list->host);
  std::vector<std::string> names;
  while (!lines.AtEnd()) names.push_back(lines.ReadLine());
  return names;
}

AreaChoice SelectArea(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  const std::string screen = call.door_path + "\\HGP-AREA.ANS";
  call::ShowScreenFile(kit, call.files, screen);
  // Read once: a probe first would only look at the file a second time.
  const std::optional<call::ProbedFile> list =
      call::ReadIfPresent(call.files, kAreaListFile, kAreaListLimit);
  if (!list) {
    kit.ClearScreen();
    kit.PrintLine("HGPAREAS.CFG File Not Found! Exiting..");
    kit.Pause(2);
    return {"", call::Exit{}};
  }
  platform::LineReader areas(list->bytes, platform::LineBreaks::kCrLfOrLf, list->host);
  const int listed = ListAreas(call, areas, screen);

  kit.SetColour(PcColour::kWhite, PcColour::kBlack);
  std::string entry;
  int length = 4;
  kit.InputLine("Select Area: ", entry, PcColour::kYellow, PcColour::kBlue, length);
  const std::string_view answer = platform::TrimBlanks(entry);
  if (answer.empty()) return {};
  // 7, 07, 007 and 7.2 are all area 7; what does not begin with a number reads as 0.
  const int32_t number = platform::ReadRoundedNumber(answer);
  if (number < 1 || number > listed) {
    kit.SetColour(PcColour::kWhite, PcColour::kBlack);
    kit.PrintLine("Area Does Not Exist!");
    kit.Pause(2);
    return {};
  }
  return {AreaKey(number)};
}

}  // namespace hgp::adverts
