#include "platform/os/linux_keyboard.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/os/monotonic_time.hpp"

namespace hgp::platform {

LinuxKeyboard::LinuxKeyboard(int descriptor, std::function<int64_t()> milliseconds)
    : descriptor_(descriptor), milliseconds_(std::move(milliseconds)) {
  if (!milliseconds_) milliseconds_ = MonotonicMilliseconds;
  last_time_ = milliseconds_();
}

void LinuxKeyboard::Collect() {
  const int64_t now = milliseconds_();
  const int64_t passed = now - last_time_;
  last_time_ = now;
  // Time first: bytes that come now cannot finish a sequence that has already timed out.
  decoder_.Elapse(passed > 1000000 ? 1000000 : static_cast<int>(passed));
  while (!closed_) {
    pollfd watched{descriptor_, POLLIN, 0};
    const int ready = poll(&watched, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if ((watched.revents & POLLIN) == 0) {
      closed_ = true;  // POLLHUP, POLLERR or POLLNVAL with nothing left to read
      return;
    }
    char buffer[256];
    const ssize_t count = read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      // End of file on a terminal that said it was readable: it has hung up.
      closed_ = true;
      return;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(count)));
  }
}

std::optional<LocalKey> LinuxKeyboard::Peek() {
  Collect();
  return decoder_.Peek();
}

std::optional<LocalKey> LinuxKeyboard::Take() {
  Collect();
  return decoder_.Take();
}

}  // namespace hgp::platform
