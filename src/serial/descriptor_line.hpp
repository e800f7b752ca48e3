// What every line over file descriptors shares: received bytes taken in without ever
// waiting, carrier loss from end of input or a broken connection, and sends written at
// once, a piece at a time, that never hang on a dead line.
#pragma once

#include <sys/types.h>

#include <string>

#include "serial/line_driver.hpp"

namespace hgp::serial {

class DescriptorLine : public LineDriver {
 public:
  // How bytes move: read()/write() for pipes and terminals, recv()/send() for sockets
  // (which leave the flags of a shared socket alone and never raise SIGPIPE).
  enum class Transfer { kFile, kSocket };

  bool CarrierLost() override;
  bool CharsWaiting() override;
  uint8_t ReadChar() override;
  void Send(std::string_view bytes) override;
  void SetDtr(bool) override {}
  void PurgeInput() override;
  void Close() override;
  int WaitDescriptor() const override;

 protected:
  DescriptorLine(int input, int output, Transfer transfer);

  int input() const { return input_; }
  // Turns received bytes into keys; the telnet line filters them here.
  virtual void Receive(std::string_view bytes, std::string& keys) { keys.append(bytes); }
  // A carrier test of the driver's own (DCD on a serial port); called while the line lives.
  virtual bool ModemCarrierLost() { return false; }
  // Gives the descriptors back; called once, by Close.
  virtual void Release() {}

 private:
  void TakeIn();
  ssize_t ReadSome(char* buffer, size_t size);
  ssize_t WriteSome(const char* bytes, size_t size);
  // Waits until the output takes more, or the caller is gone (false).
  bool WaitWritable();
  size_t Buffered() const { return keys_.size() - next_; }

  int input_;
  int output_;
  Transfer transfer_;
  bool lost_ = false;
  bool closed_ = false;
  std::string keys_;  // received keys, read from next_
  size_t next_ = 0;
};

}  // namespace hgp::serial
