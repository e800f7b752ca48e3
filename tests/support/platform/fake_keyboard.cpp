/*
 * Keeps pushed keys in a first-in, first-out queue: Peek shows the front key and leaves it there,
 * Take removes it, and both answer nullopt once the queue is empty.
 */
#include "support/platform/fake_keyboard.hpp"

namespace hgp::testing {

std::optional<platform::LocalKey> FakeKeyboard::Peek() {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<platform::LocalKey> FakeKeyboard::Take() {
  if (keys_.empty()) return std::nullopt;
  platform::LocalKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeKeyboard::PushText(std::string_view text) {
  for (char byte : text) keys_.push_back({static_cast<uint8_t>(byte), 0, false});
}

void FakeKeyboard::PushScan(uint8_t scan_code) {
  keys_.push_back({0, scan_code, false});
}

void FakeKeyboard::PushAlt(uint8_t scan_code) {
  keys_.push_back({0, scan_code, true});
}

}  // namespace hgp::testing
