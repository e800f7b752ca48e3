#include "serial/descriptor_line.hpp"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/signals.hpp"

namespace hgp::serial {

namespace {

// A caller who types faster than the door reads is held to this much; the rest waits
// in the kernel.
constexpr size_t kMaxBuffered = 64 * 1024;
constexpr size_t kReadPiece = 4096;
// How long a blocked send waits before it looks at the carrier again.
constexpr int kWritableSliceMs = 200;

constexpr short kBroken = POLLERR | POLLHUP | POLLNVAL;

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

DescriptorLine::DescriptorLine(int input, int output, Transfer transfer)
    : input_(input), output_(output), transfer_(transfer) {}

ssize_t DescriptorLine::ReadSome(char* buffer, size_t size) {
  if (transfer_ == Transfer::kSocket) return recv(input_, buffer, size, MSG_DONTWAIT);
  return read(input_, buffer, size);
}

ssize_t DescriptorLine::WriteSome(const char* bytes, size_t size) {
  if (transfer_ == Transfer::kSocket) return send(output_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(output_, bytes, size);
}

// Reads only what poll() says is there, so a descriptor shared with the BBS can stay
// blocking and the door still never waits in read().
void DescriptorLine::TakeIn() {
  if (lost_ || closed_) return;
  const bool separate_output = output_ != input_;
  for (;;) {
    pollfd watched[2] = {{input_, POLLIN, 0}, {output_, 0, 0}};
    int ready = poll(watched, separate_output ? 2 : 1, 0);
    if (ready < 0) {
      if (errno == EINTR) continue;
      lost_ = true;
      return;
    }
    if (separate_output && (watched[1].revents & kBroken)) {
      lost_ = true;  // nobody is reading what the door sends
      return;
    }
    short events = watched[0].revents;
    if (events & POLLNVAL) {
      lost_ = true;
      return;
    }
    if (Buffered() >= kMaxBuffered) {
      // No room to read on; a hang-up still shows in the flags.
      if ((events & kBroken) && !(events & POLLIN)) lost_ = true;
      return;
    }
    if (!(events & POLLIN)) {
      if (events & kBroken) lost_ = true;
      return;
    }
    char buffer[kReadPiece];
    ssize_t count = ReadSome(buffer, sizeof buffer);
    if (count > 0) {
      keys_.erase(0, next_);
      next_ = 0;
      Receive(std::string_view(buffer, static_cast<size_t>(count)), keys_);
      if (static_cast<size_t>(count) < sizeof buffer) return;
      continue;
    }
    if (count < 0 && (errno == EINTR || WouldBlock(errno))) return;
    // End of input, or EIO from a terminal whose other side has gone.
    lost_ = true;
    return;
  }
}

bool DescriptorLine::CarrierLost() {
  TakeIn();
  if (!lost_ && !closed_ && ModemCarrierLost()) lost_ = true;
  return lost_;
}

bool DescriptorLine::CharsWaiting() {
  if (Buffered() == 0) TakeIn();
  return Buffered() > 0;
}

uint8_t DescriptorLine::ReadChar() {
  if (Buffered() == 0) TakeIn();
  if (Buffered() == 0) return 0;
  uint8_t byte = static_cast<uint8_t>(keys_[next_++]);
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  return byte;
}

bool DescriptorLine::WaitWritable() {
  for (;;) {
    if (platform::PendingSignal() != platform::DoorSignal::kNone) return false;
    pollfd watched{output_, POLLOUT, 0};
    int ready = poll(&watched, 1, kWritableSliceMs);
    if (ready < 0 && errno != EINTR) {
      lost_ = true;
      return false;
    }
    if (ready > 0) {
      if (watched.revents & kBroken) {
        lost_ = true;
        return false;
      }
      if (watched.revents & POLLOUT) return true;
    }
    if (CarrierLost()) return false;
  }
}

void DescriptorLine::Send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size() && !lost_ && !closed_) {
    ssize_t count = WriteSome(bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      // A hang-up or a request to stop: the door is on its way out.
      if (platform::PendingSignal() != platform::DoorSignal::kNone) return;
    } else if (count < 0 && WouldBlock(errno)) {
      if (!WaitWritable()) return;
    } else {
      lost_ = true;  // EPIPE, ECONNRESET, EIO
    }
  }
}

void DescriptorLine::PurgeInput() {
  // Bounded, so a caller who floods the line cannot keep the door here.
  for (int round = 0; round < 16; ++round) {
    keys_.clear();
    next_ = 0;
    TakeIn();
    if (keys_.empty()) return;
  }
  keys_.clear();
  next_ = 0;
}

void DescriptorLine::Close() {
  if (closed_) return;
  closed_ = true;
  keys_.clear();
  next_ = 0;
  Release();
}

int DescriptorLine::WaitDescriptor() const { return lost_ || closed_ ? -1 : input_; }

}  // namespace hgp::serial
