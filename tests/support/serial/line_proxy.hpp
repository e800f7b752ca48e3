// A line the serial driver may own and close while the test keeps the real one: every
// call is passed on to a line the test holds.
#pragma once

#include "serial/line_driver.hpp"

namespace hgp::testing {

class LineProxy final : public serial::LineDriver {
 public:
  explicit LineProxy(serial::LineDriver& line) : line_(line) {}
  bool CarrierLost() override { return line_.CarrierLost(); }
  bool CharsWaiting() override { return line_.CharsWaiting(); }
  uint8_t ReadChar() override { return line_.ReadChar(); }
  void Send(std::string_view bytes) override { line_.Send(bytes); }
  size_t Unsent() const override { return line_.Unsent(); }
  void ContinueSending() override { line_.ContinueSending(); }
  uint64_t BytesTaken() const override { return line_.BytesTaken(); }
  int OutputWaitDescriptor() const override { return line_.OutputWaitDescriptor(); }
  void SetDtr(bool raised) override { line_.SetDtr(raised); }
  void PurgeInput() override { line_.PurgeInput(); }
  void Close() override { line_.Close(); }
  int WaitDescriptor() const override { return line_.WaitDescriptor(); }
  int HangUpWaitDescriptor() const override { return line_.HangUpWaitDescriptor(); }
  bool CarrierPolled() const override { return line_.CarrierPolled(); }
  platform::CrashRoute RouteForCrash() const override { return line_.RouteForCrash(); }

 private:
  serial::LineDriver& line_;
};

}  // namespace hgp::testing
