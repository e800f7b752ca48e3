#include "startup/door_config.hpp"

#include <string>

#include "startup/kit_tables.hpp"
#include "startup/screen_file.hpp"

namespace hgp::startup {

namespace {

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// One answer typed into a field of 79 characters in yellow on blue.
std::string AskSetupLine(doorkit::DoorKit& kit) {
  kit.SetColour(7, 0);
  std::string answer;
  int foreground = 14, background = 1, length = 79;
  kit.InputLine("", answer, foreground, background, length);
  return answer;
}

}  // namespace

void ReadDoorConfig(DoorCall& call) {
  platform::LineReader config =
      call.files.OpenForReading(kConfigFile, platform::LineBreaks::kCrLfOrLf);
  call.door_path = config.ReadLine();
  call.sysop_name = config.ReadLine();
  call.caller.SysopMode = UpperCase(call.caller.CallerName) == UpperCase(call.sysop_name);
}

NextScreen FirstRunSetup(DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  ShowScreenFile(kit, call.files, call.door_path + "\\HGP-CONF.ANS");

  std::string home;
  // An empty answer asks again: the set-up cannot go on without a home.
  while (home.empty()) {
    kit.SetColour(7, 0);
    kit.PrintText("Path To Haggleport " + std::string(kVersionText) + ". ");
    kit.SetColour(10, 0);
    kit.PrintLine("(EG: C:\\RA\\HGPORT):");
    home = Trim(AskSetupLine(kit));
    // A Linux sysop's trailing slash is the trailing backslash of a DOS path.
    if (!home.empty() && (home.back() == '\\' || home.back() == '/')) home.pop_back();
    home = Trim(home);
  }

  kit.PrintLine("");
  kit.PrintLine("SysOp's Name As If Logged Into This Door: ");
  const std::string sysop = Trim(AskSetupLine(kit));

  platform::FileWriter config = call.files.OpenForWriting(kConfigFile);
  config.WriteLine(UpperCase(home));
  config.WriteLine(UpperCase(sysop));
  config.WriteLine("");
  config.WriteLine("Line 1: Path To Haggleport Version " + std::string(kVersionText));
  config.WriteLine("Line 2: SysOp's Full Name For Password Override");
  config.WriteLine("Line 3: [Blank]");
  config.Close();

  kit.PrintLine("");
  kit.PrintLine("Making Sub-Directories: Messages & Adverts");
  for (const std::string& directory : {home, home + "\\MESSAGES", home + "\\ADDS"}) {
    try {
      call.files.MakeDirectory(directory);
    } catch (const platform::DoorError&) {
      // There already, or not possible: the set-up goes on without a word.
    }
  }
  return {NextScreen::Id::kExit};
}

}  // namespace hgp::startup
