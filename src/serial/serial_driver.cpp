/*
 * Passes the kit's serial calls on to the one line driver held in line_, turning its bools into
 * the kit's 0 or 1. That driver is the null line from construction until a port above 0 is opened,
 * and again after a close, so calls made outside an open call do nothing.
 */
#include "serial/serial_driver.hpp"

namespace hgp::serial {

SerialDriver::SerialDriver(LineOpener opener) : opener_(std::move(opener)), line_(MakeNullLine()) {}

void SerialDriver::SerialOpen(int port, int& status, int /*data_bits*/, int /*parity*/,
                              int32_t speed, int flow_control, bool /*use_fossil*/) {
  status = 0;
  if (port <= 0) {
    line_ = MakeNullLine();
    return;
  }
  LineOptions options;
  options.speed = speed;
  options.rts_cts = flow_control == 2;
  // The opener runs before the assignment, so if it throws, line_ still holds the driver it had.
  line_ = opener_ ? opener_(options) : MakeNullLine();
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
  if (!text.empty()) line_->Send(text);
}

void SerialDriver::SerialSetDtr(int raise) {
  line_->SetDtr(raise != 0);
}

void SerialDriver::SerialPurgeInput() {
  line_->PurgeInput();
}

void SerialDriver::SerialClose() {
  line_->Close();
  // The old driver is destroyed here, after its Close, and a second SerialClose reaches only the
  // null line.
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
}

uint64_t SerialDriver::SerialBytesTaken() const {
  return line_->BytesTaken();
}

}  // namespace hgp::serial
