// The sysop's keyboard on Linux: the bytes the console's terminal sends, read without
// blocking and decoded into PC keys.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/key_decoder.hpp"
#include "platform/pc/local_keyboard.hpp"

namespace hgp::platform {

class LinuxKeyboard final : public LocalKeyboard {
 public:
  // Reads `descriptor` (not owned). `milliseconds` is a steady clock for the lone-ESC
  // timeout; by default CLOCK_MONOTONIC.
  explicit LinuxKeyboard(int descriptor, std::function<int64_t()> milliseconds = {});

  std::optional<LocalKey> Peek() override;
  std::optional<LocalKey> Take() override;
  // The terminal, until it has hung up (a dead terminal would wake the door for ever).
  int WaitDescriptor() const override { return closed_ ? -1 : descriptor_; }
  bool KeyUnfinished() const override { return decoder_.Pending(); }

 private:
  // Reads what has arrived and lets the decoder see the time that has passed.
  void Collect();

  int descriptor_;
  std::function<int64_t()> milliseconds_;
  int64_t last_time_ = 0;
  bool closed_ = false;
  KeyDecoder decoder_;
};

}  // namespace hgp::platform
