// Small helpers for tests that drive other programs (tmux, pgrep): run a shell command
// and take what it prints, and wait, bounded, for something to become true.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace hgp::testing {

// What `command` prints on stdout; empty when it cannot be run.
std::string RunCommand(const std::string& command);

// Polls `condition` every 20 ms until it holds or `limit` has passed; its last answer.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace hgp::testing
