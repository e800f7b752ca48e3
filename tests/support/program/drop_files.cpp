/*
 * Makes and edits drop-file text in memory, so a test can change one field of a caller's file.
 * Line numbers count from 1, and each editing function returns a new string and leaves its input
 * as it was.
 */
#include "support/program/drop_files.hpp"

#include <filesystem>
#include <vector>

#include "support/platform/temp_directory.hpp"

namespace hgp::testing {

std::string DoorSysFile(const DoorSysCaller& caller) {
  std::vector<std::string> lines(caller.lines);
  // A line past the end is left out: with 10 lines the name is set, but security, minutes,
  // graphics and alias are not.
  const auto set = [&lines](size_t number, const std::string& text) {
    if (number <= lines.size()) lines[number - 1] = text;
  };
  set(1, caller.port);
  set(2, caller.baud);
  set(10, caller.name);
  set(15, caller.security);
  set(19, caller.minutes);
  set(20, caller.graphics);
  set(36, caller.alias);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string CorpusDoorSys() {
  return ReadFileBytes(std::filesystem::path(HGP_CORPUS_DIR) / "dropfiles" /
                       "enigma_generated_DOOR.SYS");
}

std::string WithLine(const std::string& drop_file, size_t number, std::string_view text) {
  std::string result;
  size_t start = 0;
  // Text after the last CR LF counts as a line even when empty: in "A\r\nB\r\n", number 3 adds
  // `text` at the end, and 4 or 0 changes nothing.
  for (size_t line = 1; start <= drop_file.size(); ++line) {
    size_t end = drop_file.find("\r\n", start);
    const bool last = end == std::string::npos;
    if (last) end = drop_file.size();
    result += line == number ? std::string(text) : drop_file.substr(start, end - start);
    if (last) break;
    result += "\r\n";
    start = end + 2;
  }
  return result;
}

std::string WithCallerName(const std::string& door_sys, const std::string& name) {
  return WithLine(door_sys, 10, name);
}

std::string FirstLines(const std::string& drop_file, size_t count) {
  size_t end = 0;
  // When the lines run out before `count`, `end` is npos and substr gives the whole text.
  for (size_t line = 0; line < count && end != std::string::npos; ++line) {
    end = drop_file.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return drop_file.substr(0, end);
}

}  // namespace hgp::testing
