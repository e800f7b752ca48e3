// The caller on standard input and output, as boards that run native doors start them:
// on a pipe, or on a pseudo-terminal left in cooked mode, which the line puts in raw
// mode while it is open and gives back on every way out, a crash included. What the
// door sends goes through a descriptor of its own that never blocks.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/os/signals.hpp"
#include "serial/descriptor_line.hpp"

namespace hgp::serial {

namespace {

bool IsSocket(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

// Sockets are sent to with MSG_DONTWAIT; anything else needs a descriptor that never blocks.
DescriptorLine::Transfer TransferFor(int input, int output) {
  return IsSocket(input) && IsSocket(output) ? DescriptorLine::Transfer::kSocket
                                             : DescriptorLine::Transfer::kFile;
}

NonBlockingOutput OutputFor(int input, int output) {
  if (TransferFor(input, output) == DescriptorLine::Transfer::kSocket) {
    return NonBlockingOutput{output, false, -1};
  }
  return OpenNonBlockingOutput(output);
}

class StdioLine final : public DescriptorLine {
 public:
  StdioLine(int input, int output, NonBlockingOutput sending)
      : DescriptorLine(input, sending.descriptor, TransferFor(input, output)) {
    termios cooked{};
    bool raw = false;
    if (isatty(input) && tcgetattr(input, &cooked) == 0) {
      termios settings = cooked;
      // No echo, no line editing, no CR/LF translation either way, and ^C is a key.
      cfmakeraw(&settings);
      settings.c_cc[VMIN] = 1;
      settings.c_cc[VTIME] = 0;
      platform::RegisterTerminalRestore(input, cooked, "");
      raw = tcsetattr(input, TCSANOW, &settings) == 0;
      if (!raw) platform::UnregisterTerminalRestore(input);
    }
    // The board's descriptors stay open for the board; only what the line changed goes back.
    OnRelease([input, output, sending, cooked, raw] {
      ReleaseNonBlockingOutput(sending, output);
      if (!raw) return;
      tcsetattr(input, TCSANOW, &cooked);
      platform::UnregisterTerminalRestore(input);
    });
  }
};

}  // namespace

std::unique_ptr<LineDriver> MakeStdioLine(int input, int output) {
  return std::make_unique<StdioLine>(input, output, OutputFor(input, output));
}

}  // namespace hgp::serial
