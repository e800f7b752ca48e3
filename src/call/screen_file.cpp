#include "call/screen_file.hpp"

#include <string>

#include "call/probe_file.hpp"

namespace hgp::call {

void ShowScreenFile(doorkit::DoorKit& kit, platform::Files& files, std::string_view path) {
  if (ProbeFile(files, path) == Presence::kAbsent) {
    kit.PrintLine("File Not Found: " + std::string(path));
    return;
  }
  for (const std::string& line :
       platform::ScreenFileLines(files.ReadBytes(path, kScreenFileLimit))) {
    kit.PrintLine(line);
  }
}

}  // namespace hgp::call
