#include "call/screen_file.hpp"

#include <optional>
#include <string>

#include "call/probe_file.hpp"

namespace hgp::call {

namespace {

// The screen's bytes, or nothing when the probe finds it absent. A screen that is there
// is read once: only a read that fails, or finds the file empty, is left to the probe,
// which deletes an empty file and tells the rest apart.
std::optional<std::string> ReadScreen(platform::Files& files, std::string_view path) {
  try {
    std::string bytes = files.ReadBytes(path, kScreenFileLimit);
    if (!bytes.empty()) return bytes;
  } catch (const platform::DoorError& error) {
    if (error.number() == platform::kFileNotFound) return std::nullopt;
  }
  if (ProbeFile(files, path) == Presence::kAbsent) return std::nullopt;
  return files.ReadBytes(path, kScreenFileLimit);
}

}  // namespace

void ShowScreenFile(doorkit::DoorKit& kit, platform::Files& files, std::string_view path) {
  const std::optional<std::string> bytes = ReadScreen(files, path);
  if (!bytes) {
    kit.PrintLine("File Not Found: " + std::string(path));
    return;
  }
  for (const std::string& line : platform::ScreenFileLines(*bytes)) kit.PrintLine(line);
}

}  // namespace hgp::call
