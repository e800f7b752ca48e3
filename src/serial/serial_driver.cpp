#include "serial/serial_driver.hpp"

#include <cstring>

namespace hgp::serial {

SerialDriver::SerialDriver(LineOpener opener)
    : opener_(std::move(opener)),
      line_(MakeNullLine()),
      gathered_(std::make_unique<char[]>(kGatherBytes)) {}

SerialDriver::~SerialDriver() {
  SerialFlush();
  if (crash_registered_) platform::UnregisterCrashOutput();
}

void SerialDriver::OpenedLine(std::unique_ptr<LineDriver> line) {
  SerialFlush();  // what was gathered for the line before
  if (crash_registered_) platform::UnregisterCrashOutput();
  crash_registered_ = false;
  line_ = std::move(line);
  const platform::CrashRoute route = line_->RouteForCrash();
  if (route.write != platform::CrashRoute::Write::kNone) {
    platform::RegisterCrashOutput(route, gathered_.get(), &crash_sendable_);
    crash_registered_ = true;
  }
  NoteCrashOutput();
}

void SerialDriver::SerialOpen(int port, int& status, int /*data_bits*/, int /*parity*/,
                              int32_t speed, int flow_control, bool /*use_fossil*/) {
  status = 0;
  if (port <= 0) {
    OpenedLine(MakeNullLine());
    return;
  }
  LineOptions options;
  options.speed = speed;
  options.rts_cts = flow_control == 2;
  OpenedLine(opener_ ? opener_(options) : MakeNullLine());
}

// Sends never wait for a dropped line in any of our drivers, so there is nothing to set.
void SerialDriver::SerialCarrierWatch(int /*mode*/) {}

int SerialDriver::SerialCarrierLost() {
  return line_->CarrierLost() ? 1 : 0;
}

int SerialDriver::SerialCharsWaiting() {
  return line_->CharsWaiting() ? 1 : 0;
}

int SerialDriver::SerialReadChar() {
  // A 0 can also be a NUL the caller sent; SerialCharsWaiting beforehand tells the two apart.
  return line_->CharsWaiting() ? line_->ReadChar() : 0;
}

void SerialDriver::SerialSendString(std::string_view text) {
  if (text.empty()) return;
  const size_t gathered = SerialGathered();
  if (gathered + text.size() > kGatherBytes) {
    SerialFlush();
    if (text.size() >= kGatherBytes) {
      Hand(text);
      return;
    }
  }
  const size_t at = SerialGathered();
  std::memcpy(gathered_.get() + at, text.data(), text.size());
  // The bytes first, then their count: a crash between the two sends the bytes before.
  gathered_length_.store(at + text.size(), std::memory_order_release);
  NoteCrashOutput();
}

void SerialDriver::SerialFlush() {
  const size_t gathered = SerialGathered();
  if (gathered == 0) return;
  // Nothing for a crash to send while the line takes the bytes over.
  crash_sendable_.store(0);
  gathered_length_.store(0, std::memory_order_release);
  Hand(std::string_view(gathered_.get(), gathered));
}

void SerialDriver::Hand(std::string_view text) {
  line_->Send(text);
  NoteCrashOutput();
}

void SerialDriver::NoteCrashOutput() {
  // Gathered bytes may go only after everything the line holds from before.
  crash_sendable_.store(line_->Unsent() == 0 ? SerialGathered() : 0);
}

void SerialDriver::SerialSetDtr(int raise) {
  line_->SetDtr(raise != 0);
}

void SerialDriver::SerialPurgeInput() {
  line_->PurgeInput();
}

void SerialDriver::SerialClose() {
  SerialFlush();
  if (crash_registered_) platform::UnregisterCrashOutput();
  crash_registered_ = false;
  crash_sendable_.store(0);
  line_->Close();
  line_ = MakeNullLine();
}

int SerialDriver::WaitDescriptor() const {
  return line_->WaitDescriptor();
}

int SerialDriver::HangUpWaitDescriptor() const {
  return line_->HangUpWaitDescriptor();
}

bool SerialDriver::SerialCarrierPolled() const {
  return line_->CarrierPolled();
}

size_t SerialDriver::SerialUnsent() const {
  return line_->Unsent();
}

int SerialDriver::OutputWaitDescriptor() const {
  return line_->OutputWaitDescriptor();
}

void SerialDriver::SerialContinueSending() {
  line_->ContinueSending();
  NoteCrashOutput();
}

uint64_t SerialDriver::SerialBytesTaken() const {
  return line_->BytesTaken();
}

}  // namespace hgp::serial
