// What every line over file descriptors shares: received bytes taken in without ever
// waiting, carrier loss from end of input or a broken connection, and sends that never
// wait: what the line does not take at once is kept and goes on later.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "serial/line_driver.hpp"

namespace hgp::serial {

class DescriptorLine : public LineDriver {
 public:
  // How bytes move: read()/write() for pipes and terminals, recv()/send() for sockets
  // (which leave the flags of a shared socket alone and never raise SIGPIPE).
  enum class Transfer { kFile, kSocket };

  // A line that goes without being closed is closed here: what it holds is given back
  // on every way out.
  ~DescriptorLine() override;

  bool CarrierLost() override;
  bool CharsWaiting() override;
  uint8_t ReadChar() override;
  void Send(std::string_view bytes) override;
  size_t Unsent() const override { return lost_ || closed_ ? 0 : unsent_.size() - unsent_from_; }
  void ContinueSending() override;
  uint64_t BytesTaken() const override { return taken_; }
  void SetDtr(bool) override {}
  void PurgeInput() override;
  void Close() override;
  int WaitDescriptor() const override;
  int OutputWaitDescriptor() const override;
  int HangUpWaitDescriptor() const override;
  platform::CrashRoute RouteForCrash() const override;

 protected:
  // `output` must never block a write (O_NONBLOCK, or a socket); reads of `input` are
  // made only when poll() says there is something, so it may block.
  DescriptorLine(int input, int output, Transfer transfer);

  int input() const { return input_; }
  int output() const { return output_; }
  // Turns received bytes into keys; the telnet line filters them here.
  virtual void Receive(std::string_view bytes, std::string& keys) { keys.append(bytes); }
  // A carrier test of the driver's own (DCD on a serial port); called while the line lives.
  virtual bool ModemCarrierLost() { return false; }
  // What gives the line's descriptors back (closes what it owns, puts a terminal back),
  // run once, by Close or by the destructor. When the line is destroyed it runs after
  // the subclass has gone, so it must hold copies of what it needs, never the subclass.
  void OnRelease(std::function<void()> release) { release_ = std::move(release); }

 private:
  void TakeIn();
  ssize_t ReadSome(char* buffer, size_t size);
  ssize_t WriteSome(const char* bytes, size_t size);
  size_t Buffered() const { return keys_.size() - next_; }
  void DropUnsent();

  int input_;
  int output_;
  Transfer transfer_;
  bool lost_ = false;
  bool closed_ = false;
  std::string keys_;  // received keys, read from next_
  size_t next_ = 0;
  std::string unsent_;  // accepted by Send, sent from unsent_from_
  size_t unsent_from_ = 0;
  uint64_t taken_ = 0;
  std::function<void()> release_;
};

// A descriptor the door may write to without ever waiting, for a pipe or terminal it
// shares with the board: the same pipe or terminal opened again, so the new descriptor's
// flags are the door's alone; where it cannot be opened again, `descriptor` itself made
// non-blocking, its old flags in `restore_flags` to put back when the line closes.
struct NonBlockingOutput {
  int descriptor = -1;
  bool reopened = false;
  int restore_flags = -1;
};
NonBlockingOutput OpenNonBlockingOutput(int descriptor);
void ReleaseNonBlockingOutput(const NonBlockingOutput& output, int original);

}  // namespace hgp::serial
