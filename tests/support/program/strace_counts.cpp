/*
 * Tallies an strace log line by line, from the first execve on.
 */
#include "support/program/strace_counts.hpp"

#include <sstream>

namespace hgp::testing {

std::optional<std::map<std::string, int>> CountSystemCalls(std::string_view trace,
                                                           std::string_view stop_at) {
  std::istringstream lines{std::string(trace)};
  std::map<std::string, int> calls;
  bool execed = false;
  for (std::string line; std::getline(lines, line);) {
    // "PID name(arguments) = result"
    const size_t name_start = line.find_first_not_of(' ', line.find(' '));
    // In "12 read(3) = 0" the name runs from index 3 to the '(' at 7. Lines without such a '(' are
    // skipped.
    const size_t name_end = line.find('(', name_start);
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    const std::string name = line.substr(name_start, name_end - name_start);
    if (name == "execve") execed = true;
    if (!execed) continue;
    ++calls[name];
    ++calls[""];
    // Checked after counting, so the stopping line is included; a match before the execve is not
    // seen.
    if (!stop_at.empty() && line.find(stop_at) != std::string::npos) return calls;
  }
  if (!stop_at.empty()) return std::nullopt;
  return calls;
}

}  // namespace hgp::testing
