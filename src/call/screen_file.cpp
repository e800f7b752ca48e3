/*
 * Reads up to the limit, splits the bytes into lines and prints each through the kit.
 */
#include "call/screen_file.hpp"

#include <optional>
#include <string>

#include "call/probe_file.hpp"

namespace hgp::call {

void ShowScreenFile(doorkit::DoorKit& kit, platform::Files& files, std::string_view path) {
  const std::optional<ProbedFile> screen = ReadIfPresent(files, path, kScreenFileLimit);
  if (!screen) {
    // A string_view cannot be joined to a literal with +, hence the copy.
    kit.PrintLine("File Not Found: " + std::string(path));
    return;
  }
  ShowScreenBytes(kit, screen->bytes);
}

void ShowScreenBytes(doorkit::DoorKit& kit, std::string_view bytes) {
  for (const std::string& line : platform::ScreenFileLines(bytes)) kit.PrintLine(line);
}

}  // namespace hgp::call
