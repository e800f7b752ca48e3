#include "startup/door_config.hpp"

#include <string>

#include "call/screen_file.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"
#include "startup/kit_tables.hpp"

namespace hgp::startup {

using platform::PcColour;

namespace {

// One answer typed into a field of 79 characters in yellow on blue. A CR or LF kept
// here would start a line of its own in the configuration, and a line 2 typed by
// whoever answers makes them the sysop: the editor takes neither, and this keeps it so.
std::string AskSetupLine(doorkit::DoorKit& kit) {
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  std::string answer;
  int length = 79;
  kit.InputLine("", answer, PcColour::kYellow, PcColour::kBlue, length);
  std::erase_if(answer, [](char c) { return c == '\r' || c == '\n'; });
  return answer;
}

}  // namespace

std::string HomeAnswer(std::string_view typed) {
  std::string home(platform::TrimBlanks(typed));
  // A Linux sysop's trailing slash is the trailing backslash of a DOS path.
  if (!home.empty() && (home.back() == '\\' || home.back() == '/')) home.pop_back();
  return std::string(platform::TrimBlanks(home));
}

void WriteDoorConfig(platform::FileWriter& config, std::string_view home, std::string_view sysop) {
  config.WriteLine(platform::UpperCase(home));
  config.WriteLine(platform::UpperCase(sysop));
  config.WriteLine("");
  config.WriteLine("Line 1: Path To Haggleport Version " + std::string(call::kVersionText));
  config.WriteLine("Line 2: SysOp's Full Name For Password Override");
  config.WriteLine("Line 3: [Blank]");
}

std::array<std::string, 3> HomeDirectories(std::string_view home) {
  const std::string base(home);
  return {base, base + "\\MESSAGES", base + "\\ADDS"};
}

void ReadDoorConfig(call::DoorCall& call, const call::ProbedFile& file) {
  platform::LineReader config(file.bytes, platform::LineBreaks::kCrLfOrLf, file.host);
  call.door_path = config.ReadLine();
  call.sysop_name = config.ReadLine();
  call.caller.SysopMode =
      platform::UpperCase(call.caller.CallerName) == platform::UpperCase(call.sysop_name);
}

call::NextScreen FirstRunSetup(call::DoorCall& call) {
  doorkit::DoorKit& kit = call.kit;
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-CONF.ANS");

  std::string home;
  // An empty answer asks again: the set-up cannot go on without a home.
  while (home.empty()) {
    kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
    kit.PrintText("Path To Haggleport " + std::string(call::kVersionText) + ". ");
    kit.SetColour(PcColour::kLightGreen, PcColour::kBlack);
    kit.PrintLine("(EG: C:\\RA\\HGPORT):");
    home = HomeAnswer(AskSetupLine(kit));
  }

  kit.PrintLine("");
  kit.PrintLine("SysOp's Name As If Logged Into This Door: ");
  const std::string sysop = std::string(platform::TrimBlanks(AskSetupLine(kit)));

  platform::FileWriter config = call.files.OpenForWriting(kConfigFile);
  WriteDoorConfig(config, home, sysop);
  config.Close();

  kit.PrintLine("");
  kit.PrintLine("Making Sub-Directories: Messages & Adverts");
  for (const std::string& directory : HomeDirectories(home)) {
    try {
      call.files.MakeDirectory(directory);
    } catch (const platform::DoorError&) {
      // There already, or not possible: the set-up goes on without a word.
    }
  }
  return call::Exit{};
}

}  // namespace hgp::startup
