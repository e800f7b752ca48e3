// A caller's line for tests of one screen: what the door sends is kept, and the keys a
// test gives arrive one batch at each of the door's waits, as a caller types once the
// screen asks (so a screen's PurgeInput discards only what was typed before it). Once
// the batches run out the caller hangs up, so a screen that waits for more than it was
// given ends with a lost carrier instead of waiting for ever.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/line_driver.hpp"

namespace hgp::testing {

class ScriptedLine final : public serial::LineDriver {
 public:
  // The caller's next keys, arriving at the door's next wait after those before them.
  void Type(std::string_view keys) { batches_.emplace_back(keys); }
  // Called at each of the door's waits: the next batch arrives, or the caller hangs up.
  void DoorWaits();

  const std::string& sent() const { return sent_; }
  void ClearSent() {
    sent_.clear();
    send_ticks_.clear();
  }
  // The time each send went out, from `now` when it is set: the ticks of the send that
  // carried the byte at `offset` of sent(), 0 when there is none.
  std::function<uint64_t()> now;
  uint64_t TicksWhenSent(size_t offset) const;
  bool hung_up() const { return hung_up_; }

  bool CarrierLost() override { return hung_up_ && input_.empty(); }
  bool CharsWaiting() override { return !input_.empty(); }
  uint8_t ReadChar() override;
  void Send(std::string_view bytes) override;
  size_t Unsent() const override { return 0; }
  void ContinueSending() override {}
  uint64_t BytesTaken() const override { return taken_; }
  void SetDtr(bool) override {}
  void PurgeInput() override { input_.clear(); }
  void Close() override {}
  int WaitDescriptor() const override { return -1; }
  int OutputWaitDescriptor() const override { return -1; }

 private:
  std::deque<std::string> batches_;
  std::deque<uint8_t> input_;
  std::string sent_;
  std::vector<std::pair<size_t, uint64_t>> send_ticks_;  // where in sent_ each send began
  uint64_t taken_ = 0;
  bool hung_up_ = false;
};

}  // namespace hgp::testing
