/*
 * Plays a caller from queued batches of keys: each wait of the door releases the next one, and a
 * wait with none left hangs up, after which sent bytes are dropped.
 */
#include "support/scripted_line.hpp"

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
  sent_.append(bytes);
  taken_ += bytes.size();
}

}  // namespace hgp::testing
