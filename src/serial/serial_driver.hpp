// The serial-port driver interface the door kit calls, over whichever line driver
// carries the call. FOSSIL does not exist on Linux, so an open port always uses the
// direct driver. What the door sends is gathered here and handed to the line in pieces
// of a few kilobytes, so that a screen made of hundreds of prints is one or a few sends.
#pragma once

#include <atomic>
#include <cstddef>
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
  // Hands the line what is still gathered: an exception that unwinds past the kit loses
  // nothing the door printed.
  ~SerialDriver();
  SerialDriver(const SerialDriver&) = delete;
  SerialDriver& operator=(const SerialDriver&) = delete;

  // The most output gathered before it goes to the line without waiting for the kit.
  static constexpr size_t kGatherBytes = 4096;

  // Port 0 opens nothing and leaves every other operation harmless. Speed 0 keeps the
  // port's settings; flow control 2 is RTS/CTS. `status` receives the driver's answer:
  // 0 here, since no FOSSIL ever accepts the port.
  void SerialOpen(int port, int& status, int data_bits, int parity, int32_t speed, int flow_control,
                  bool use_fossil);
  void SerialCarrierWatch(int mode);
  int SerialCarrierLost();
  int SerialCharsWaiting();
  int SerialReadChar();
  // Gathers the text for the line, after what is gathered already: it goes out when
  // the kit flushes (it does before every wait), or at once when it would make more than
  // kGatherBytes (a longer text goes on its own). Never waits: what the line does not
  // take at once waits in the driver (below).
  void SerialSendString(std::string_view text);
  // Hands everything gathered to the line now. Never waits.
  void SerialFlush();
  // Bytes gathered and not yet handed to the line.
  size_t SerialGathered() const { return gathered_length_.load(std::memory_order_relaxed); }
  void SerialSetDtr(int raise);
  void SerialPurgeInput();
  // Flushes, then gives the line back.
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
  // Gives the line `text`, and tells a crash what it may still send (see
  // platform::RegisterCrashOutput).
  void Hand(std::string_view text);
  void NoteCrashOutput();
  void OpenedLine(std::unique_ptr<LineDriver> line);

  LineOpener opener_;
  std::unique_ptr<LineDriver> line_;
  // Fixed storage, read by a crash handler: the gathered bytes, how many, and how many a
  // crash may send (none while the line still holds earlier bytes, which must go first).
  std::unique_ptr<char[]> gathered_;
  std::atomic<size_t> gathered_length_{0};
  std::atomic<size_t> crash_sendable_{0};
  bool crash_registered_ = false;
};

}  // namespace hgp::serial
