// The line of a local call: nothing is opened, nothing arrives, sends go nowhere.
#include "serial/line_driver.hpp"

namespace hgp::serial {

namespace {

class NullLine final : public LineDriver {
 public:
  bool CarrierLost() override { return false; }
  bool CharsWaiting() override { return false; }
  uint8_t ReadChar() override { return 0; }
  void Send(std::string_view) override {}
  size_t Unsent() const override { return 0; }
  void ContinueSending() override {}
  uint64_t BytesTaken() const override { return 0; }
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void Close() override {}
  int WaitDescriptor() const override { return -1; }
  int OutputWaitDescriptor() const override { return -1; }
};

}  // namespace

std::unique_ptr<LineDriver> MakeNullLine() {
  return std::make_unique<NullLine>();
}

}  // namespace hgp::serial
