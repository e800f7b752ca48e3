/*
 * Tells a local start from a remote one by line and terminal, and sends a text in a
 * poll-and-continue loop bounded by a deadline.
 */
#include "startup/no_drop_file.hpp"

#include <poll.h>

#include <chrono>

namespace hgp::startup {

bool LocalCallWithoutDropFile(const std::optional<serial::LineSpec>& explicit_line,
                              bool stdin_is_terminal) {
  if (explicit_line && explicit_line->kind != serial::LineSpec::Kind::kNone) return false;
  return stdin_is_terminal;
}

void SendWithin(serial::LineDriver& line, std::string_view text, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  line.Send(text);
  while (line.Unsent() > 0 && !line.CarrierLost()) {
    // Recomputed each round so that all waits share one budget: with 5000 ms allowed and 1200
    // spent, poll gets at most 3800.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int descriptor = line.OutputWaitDescriptor();
    // Must precede poll, which would wait without limit on a negative timeout.
    if (left <= 0 || descriptor < 0) return;
    pollfd ready{descriptor, POLLOUT, 0};
    poll(&ready, 1, static_cast<int>(left));
    line.ContinueSending();
  }
}

}  // namespace hgp::startup
