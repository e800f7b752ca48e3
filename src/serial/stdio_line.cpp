// The caller on standard input and output, as boards that run native doors start them:
// on a pipe, or on a pseudo-terminal left in cooked mode, which the line puts in raw
// mode while it is open and gives back on every way out, a crash included.
#include <termios.h>
#include <unistd.h>

#include "platform/signals.hpp"
#include "serial/descriptor_line.hpp"

namespace hgp::serial {

namespace {

class StdioLine final : public DescriptorLine {
 public:
  StdioLine(int input, int output) : DescriptorLine(input, output, Transfer::kFile) {
    if (!isatty(input) || tcgetattr(input, &cooked_) != 0) return;
    termios raw = cooked_;
    // No echo, no line editing, no CR/LF translation either way, and ^C is a key.
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    platform::RegisterTerminalRestore(input, cooked_, "");
    if (tcsetattr(input, TCSANOW, &raw) == 0) {
      raw_ = true;
    } else {
      platform::UnregisterTerminalRestore(input);
    }
  }
  ~StdioLine() override { Close(); }

 private:
  void Release() override {
    if (!raw_) return;
    tcsetattr(input(), TCSANOW, &cooked_);
    platform::UnregisterTerminalRestore(input());
    raw_ = false;
  }

  termios cooked_{};
  bool raw_ = false;
};

}  // namespace

std::unique_ptr<LineDriver> MakeStdioLine(int input, int output) {
  return std::make_unique<StdioLine>(input, output);
}

}  // namespace hgp::serial
