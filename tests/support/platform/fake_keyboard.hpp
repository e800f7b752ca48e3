// An in-memory local keyboard: tests push the keys the sysop would type.
#pragma once

#include <deque>
#include <string_view>

#include "platform/pc/local_keyboard.hpp"

namespace hgp::testing {

class FakeKeyboard final : public platform::LocalKeyboard {
 public:
  // `wait_descriptor` stands for the keyboard in a fake clock's wait; -1 for none.
  explicit FakeKeyboard(int wait_descriptor = -1) : wait_descriptor_(wait_descriptor) {}
  std::optional<platform::LocalKey> Peek() override;
  std::optional<platform::LocalKey> Take() override;
  int WaitDescriptor() const override { return wait_descriptor_; }

  // Ordinary keys, one per byte.
  void PushText(std::string_view text);
  // An extended key: function or cursor key.
  void PushScan(uint8_t scan_code);
  // A key typed with Alt held, by its BIOS Alt scan code.
  void PushAlt(uint8_t scan_code);
  void Push(const platform::LocalKey& key) { keys_.push_back(key); }

  size_t waiting() const { return keys_.size(); }
  // Pretends a key has begun and not ended, as an ESC does until its timeout.
  void set_unfinished(bool unfinished) { unfinished_ = unfinished; }
  bool KeyUnfinished() const override { return unfinished_; }

 private:
  int wait_descriptor_;
  bool unfinished_ = false;
  std::deque<platform::LocalKey> keys_;
};

}  // namespace hgp::testing
