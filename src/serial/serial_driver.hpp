// The serial-port driver interface the door kit calls, over whichever line driver
// carries the call. FOSSIL does not exist on Linux, so an open port always uses the
// direct driver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "serial/line_driver.hpp"

namespace hgp::serial {

class SerialDriver {
 public:
  // Opens the caller's line when the kit opens a port above 0; it may throw
  // LineOpenError, which ends the door before the call begins.
  using LineOpener = std::function<std::unique_ptr<LineDriver>(const LineOptions&)>;
  explicit SerialDriver(LineOpener opener);

  // Port 0 opens nothing and leaves every other operation harmless. Speed 0 keeps the
  // port's settings; flow control 2 is RTS/CTS. `status` receives the driver's answer:
  // 0 here, since no FOSSIL ever accepts the port.
  void SerialOpen(int port, int& status, int data_bits, int parity, int32_t speed, int flow_control,
                  bool use_fossil);
  void SerialCarrierWatch(int mode);
  int SerialCarrierLost();
  int SerialCharsWaiting();
  int SerialReadChar();
  // Never waits: what the line does not take at once waits in the driver (below).
  void SerialSendString(std::string_view text);
  void SerialSetDtr(int raise);
  void SerialPurgeInput();
  void SerialClose();

  // For the door's wait: readable when the caller's input arrives; -1 when none.
  int WaitDescriptor() const;
  // For the door's wait: hung up when the caller is gone; -1 when the line has no such
  // descriptor beside WaitDescriptor.
  int HangUpWaitDescriptor() const;
  // Whether the carrier is found lost only by asking (see LineDriver::CarrierPolled).
  bool SerialCarrierPolled() const;

  // Output the line has not taken yet, for the door to wait on: how much, a descriptor
  // that turns writable when the line takes more (-1 when none waits), the next piece
  // given to the line, and a count of bytes taken that stands still while the caller
  // takes nothing.
  size_t SerialUnsent() const;
  int OutputWaitDescriptor() const;
  void SerialContinueSending();
  uint64_t SerialBytesTaken() const;

 private:
  LineOpener opener_;
  std::unique_ptr<LineDriver> line_;
};

}  // namespace hgp::serial
