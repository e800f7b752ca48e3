/*
 * Plays a caller from queued batches of keys, one for each wait of the door, and hangs up when
 * none is left. With a clock set, it notes the tick of each send.
 */
#include "support/serial/scripted_line.hpp"

namespace hgp::testing {

void ScriptedLine::DoorWaits() {
  if (batches_.empty()) {
    hung_up_ = true;
    return;
  }
  const std::string keys = std::move(batches_.front());
  batches_.pop_front();
  input_.insert(input_.end(), keys.begin(), keys.end());
}

uint8_t ScriptedLine::ReadChar() {
  if (input_.empty()) return 0;
  const uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

void ScriptedLine::Send(std::string_view bytes) {
  if (hung_up_) return;
  if (now) send_ticks_.emplace_back(sent_.size(), now());
  sent_.append(bytes);
  taken_ += bytes.size();
}

uint64_t ScriptedLine::TicksWhenSent(size_t offset) const {
  uint64_t ticks = 0;
  for (const auto& [start, at] : send_ticks_) {
    // With sends at offset 0 (tick 5) and 10 (tick 9), offset 9 gives 5 and offset 10 gives 9.
    if (start > offset) break;
    ticks = at;
  }
  return ticks;
}

}  // namespace hgp::testing
