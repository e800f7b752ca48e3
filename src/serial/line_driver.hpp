// The caller's line: whatever carries the call (a pipe or pseudo-terminal on standard
// input and output, an inherited socket, a telnet connection, a TCP connection the door
// makes, a real serial port) behind one small interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/os/signals.hpp"

namespace hgp::serial {

class LineDriver {
 public:
  virtual ~LineDriver() = default;

  // True once the caller is gone (end of input, a broken connection, DCD down). Seen
  // within a second of the loss by a door that polls; never true again false.
  virtual bool CarrierLost() = 0;
  // True when at least one received byte waits. Takes in what has arrived, never waits.
  virtual bool CharsWaiting() = 0;
  // The next received byte, removed; only after CharsWaiting() said true.
  virtual uint8_t ReadChar() = 0;
  // Sends the bytes in order, after whatever still waits to go, and never waits: what
  // the line does not take at once is kept (Unsent) and goes on with ContinueSending, so
  // a caller who stops reading cannot hold the door. Once the carrier is lost nothing is
  // sent and nothing kept.
  virtual void Send(std::string_view bytes) = 0;
  // Bytes that Send accepted and the line has not taken yet.
  virtual size_t Unsent() const = 0;
  // Gives the line as much of the unsent bytes as it takes now, without waiting.
  virtual void ContinueSending() = 0;
  // Bytes the line has taken since it opened; it stands still while the caller takes none.
  virtual uint64_t BytesTaken() const = 0;
  // Drops (false) or raises (true) DTR; harmless where the line has none.
  virtual void SetDtr(bool raised) = 0;
  // Discards every received byte.
  virtual void PurgeInput() = 0;
  // Gives the line back as it was found. Closing twice is harmless.
  virtual void Close() = 0;
  // A descriptor that turns readable when input arrives, for the door's wait; -1 when
  // there is none (and once the carrier is lost, or while the line's buffer of received
  // keys is full, so a line with nothing to take in cannot wake the door again and again).
  virtual int WaitDescriptor() const = 0;
  // A descriptor that turns writable when the line may take more of the unsent bytes;
  // -1 when nothing waits to go (or the carrier is lost).
  virtual int OutputWaitDescriptor() const = 0;
  // A descriptor besides WaitDescriptor whose hang-up (POLLHUP, POLLERR) is the caller
  // gone: the output of a line whose output is a descriptor of its own (pipes). -1 when
  // there is none.
  virtual int HangUpWaitDescriptor() const { return -1; }
  // True when the line finds its caller gone only by being asked (DCD on a serial port),
  // with no descriptor to tell: a door that sleeps must still ask once a second.
  virtual bool CarrierPolled() const { return false; }
  // How a crash may still write to the caller (see platform::RegisterCrashOutput): none
  // for a line that is no descriptor, or is lost or closed.
  virtual platform::CrashRoute RouteForCrash() const { return {}; }
};

// Which driver carries the call, as `--line=` names it.
struct LineSpec {
  enum class Kind { kNone, kStdio, kSocket, kTelnet, kTcp, kSerial };
  Kind kind = Kind::kNone;
  int handle = -1;     // socket: and telnet:
  std::string host;    // tcp:
  int port = 0;        // tcp:
  std::string device;  // serial:
};

// "none", "stdio", "socket:N", "telnet:N", "tcp:HOST:PORT", "serial:DEVICE"; empty
// when the text names no driver.
std::optional<LineSpec> ParseLineSpec(std::string_view text);
// The text that names the line again, for messages.
std::string DescribeLineSpec(const LineSpec& spec);

struct LineOptions {
  int32_t speed = 0;    // 0 keeps the port's own speed
  bool rts_cts = true;  // hardware flow control (serial ports only)
};

class LineOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the driver the LineSpec names; LineOpenError with a clear reason when it cannot.
std::unique_ptr<LineDriver> OpenLine(const LineSpec& spec, const LineOptions& options);

// What a descriptor a board says it left open for the door is, in this process: the
// board's word alone is not trusted, since a number from another system (a Windows
// handle, ENiGMA's -1) may happen to be a descriptor of something else here.
enum class HandleKind { kNotOpen, kStreamSocket, kOtherSocket, kTerminal, kOther };
HandleKind KindOfHandle(int handle);
using HandleProbe = HandleKind (*)(int handle);

// The driver for no line at all: every operation harmless.
std::unique_ptr<LineDriver> MakeNullLine();

// Whether a driver closes its descriptor when it closes: a handle the BBS passed in
// stays the BBS's; a connection the door made is the door's to close.
enum class HandleOwnership { kBorrowed, kOwned };

// The caller on `input` and `output` (standard input and output for a call): a terminal
// on `input` is put in raw mode while the line is open.
std::unique_ptr<LineDriver> MakeStdioLine(int input, int output);
// A connected socket carrying clean bytes.
std::unique_ptr<LineDriver> MakeSocketLine(int handle, HandleOwnership ownership);
// A connected socket that is the caller's own telnet connection (RFC 854).
std::unique_ptr<LineDriver> MakeTelnetLine(int handle, HandleOwnership ownership);
// Connects to HOST:PORT and carries clean bytes; LineOpenError when it cannot.
std::unique_ptr<LineDriver> ConnectTcpLine(const std::string& host, int port);
// A serial port (or anything termios drives); LineOpenError when it cannot be opened.
std::unique_ptr<LineDriver> OpenSerialLine(const std::string& device, const LineOptions& options);

}  // namespace hgp::serial
