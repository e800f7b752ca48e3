/*
 * Runs a shell command to its end while gathering its output, and polls a condition against a
 * clock that changes to the system time cannot move.
 */
#include "support/platform/shell_command.hpp"

#include <cstdio>
#include <thread>

namespace hgp::testing {

std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last look catches a condition that came true during the final sleep.
  return condition();
}

}  // namespace hgp::testing
