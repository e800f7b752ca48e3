// A serial port through termios: raw 8N1 while the door runs, RTS/CTS when asked, the
// carrier read from DCD and DTR dropped for a hang-up, the port's settings put back on close.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/signals.hpp"
#include "platform/os/unique_descriptor.hpp"
#include "serial/descriptor_line.hpp"

namespace hgp::serial {

namespace {

struct PortSpeed {
  int32_t bits_per_second;
  speed_t code;
};

constexpr PortSpeed kPortSpeeds[] = {
    {300, B300},       {1200, B1200},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

class TtyLine final : public DescriptorLine {
 public:
  // Takes `handle` over: the port is given back as it was, and closed, when the line goes.
  TtyLine(int handle, const termios& original, bool has_modem_lines)
      : DescriptorLine(handle, handle, Transfer::kFile), has_modem_lines_(has_modem_lines) {
    OnRelease([handle, original] {
      tcsetattr(handle, TCSANOW, &original);
      platform::UnregisterTerminalRestore(handle);
      close(handle);
    });
  }

  bool CarrierPolled() const override { return has_modem_lines_; }

  void SetDtr(bool raised) override {
    int bits = TIOCM_DTR;
    ioctl(input(), raised ? TIOCMBIS : TIOCMBIC, &bits);
  }

 private:
  // A device without modem lines (a pseudo-terminal) has no DCD: there the carrier is the
  // descriptor itself, lost on hang-up or EIO, which every line already watches.
  bool ModemCarrierLost() override {
    if (!has_modem_lines_) return false;
    int bits = 0;
    if (ioctl(input(), TIOCMGET, &bits) != 0) return false;
    return (bits & TIOCM_CAR) == 0;
  }

  bool has_modem_lines_;
};

}  // namespace

std::unique_ptr<LineDriver> OpenSerialLine(const std::string& device, const LineOptions& options) {
  platform::UniqueDescriptor port(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port.valid()) throw LineOpenError("cannot open " + device + ": " + std::strerror(errno));
  const int handle = port.get();
  termios original{};
  if (tcgetattr(handle, &original) != 0) throw LineOpenError(device + " is not a serial port");

  termios raw = original;
  cfmakeraw(&raw);  // 8 data bits, no parity, nothing translated
  raw.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  // CLOCAL: DCD is read here with TIOCMGET, not left to hang the descriptor up.
  raw.c_cflag |= CREAD | CLOCAL;
  if (options.rts_cts) {
    raw.c_cflag |= CRTSCTS;
  } else {
    raw.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (options.speed != 0) {
    // A modem's connect rate (33600, say) is no port rate: the port keeps its own.
    for (const PortSpeed& speed : kPortSpeeds) {
      if (speed.bits_per_second != options.speed) continue;
      cfsetispeed(&raw, speed.code);
      cfsetospeed(&raw, speed.code);
    }
  }
  platform::RegisterTerminalRestore(handle, original, "");
  if (tcsetattr(handle, TCSANOW, &raw) != 0) {
    int error = errno;
    platform::UnregisterTerminalRestore(handle);
    throw LineOpenError("cannot set up " + device + ": " + std::strerror(error));
  }
  int bits = 0;
  bool has_modem_lines = ioctl(handle, TIOCMGET, &bits) == 0;
  return std::make_unique<TtyLine>(port.Release(), original, has_modem_lines);
}

}  // namespace hgp::serial
