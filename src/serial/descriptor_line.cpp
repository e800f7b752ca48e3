#include "serial/descriptor_line.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace hgp::serial {

namespace {

// A caller who types faster than the door reads is held to this much; the rest waits
// in the kernel.
constexpr size_t kMaxBuffered = 64 * 1024;
constexpr size_t kReadPiece = 4096;
constexpr short kBroken = POLLERR | POLLHUP | POLLNVAL;

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

DescriptorLine::DescriptorLine(int input, int output, Transfer transfer)
    : input_(input), output_(output), transfer_(transfer) {}

DescriptorLine::~DescriptorLine() {
  Close();
}

ssize_t DescriptorLine::ReadSome(char* buffer, size_t size) {
  if (transfer_ == Transfer::kSocket) return recv(input_, buffer, size, MSG_DONTWAIT);
  return read(input_, buffer, size);
}

ssize_t DescriptorLine::WriteSome(const char* bytes, size_t size) {
  if (transfer_ == Transfer::kSocket)
    return send(output_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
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

void DescriptorLine::Send(std::string_view bytes) {
  if (lost_ || closed_ || bytes.empty()) return;
  unsent_.append(bytes.data(), bytes.size());
  ContinueSending();
}

void DescriptorLine::ContinueSending() {
  while (Unsent() > 0 && !lost_ && !closed_) {
    const ssize_t count = WriteSome(unsent_.data() + unsent_from_, Unsent());
    if (count > 0) {
      unsent_from_ += static_cast<size_t>(count);
      taken_ += static_cast<uint64_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && WouldBlock(errno)) {
      break;  // the line takes no more for now; the rest waits for the door's next look
    } else {
      lost_ = true;  // EPIPE, ECONNRESET, EIO
    }
  }
  if (lost_ || closed_ || Unsent() == 0) {
    DropUnsent();
  } else if (unsent_from_ >= kReadPiece && unsent_from_ * 2 >= unsent_.size()) {
    unsent_.erase(0, unsent_from_);  // what has gone is let go of now and then, not each time
    unsent_from_ = 0;
  }
}

void DescriptorLine::DropUnsent() {
  unsent_.clear();
  unsent_from_ = 0;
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
  // A last try for what still waits to go; what the line does not take is dropped.
  ContinueSending();
  DropUnsent();
  closed_ = true;
  keys_.clear();
  next_ = 0;
  if (release_) std::exchange(release_, nullptr)();
}

int DescriptorLine::WaitDescriptor() const {
  // A full buffer takes nothing in until the door reads keys: waking for it would spin.
  return lost_ || closed_ || Buffered() >= kMaxBuffered ? -1 : input_;
}

int DescriptorLine::HangUpWaitDescriptor() const {
  // The same hang-up the line finds when it takes input in.
  return lost_ || closed_ || output_ == input_ ? -1 : output_;
}

int DescriptorLine::OutputWaitDescriptor() const {
  return lost_ || closed_ || Unsent() == 0 ? -1 : output_;
}

platform::CrashRoute DescriptorLine::RouteForCrash() const {
  if (lost_ || closed_) return {};
  using Write = platform::CrashRoute::Write;
  return {transfer_ == Transfer::kSocket ? Write::kSocket : Write::kFile, output_, false};
}

NonBlockingOutput OpenNonBlockingOutput(int descriptor) {
  NonBlockingOutput output;
  output.descriptor = descriptor;
  // Only pipes and devices (terminals) make a writer wait; a file never does, and one
  // opened again would be written from its start.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    return output;
  }
  // Opening /proc/self/fd/N gives a new open file description of the same pipe or
  // terminal, whose O_NONBLOCK is the door's own: the board's descriptor, which it may
  // share with its other children, is not touched. O_NOCTTY: a terminal opened again
  // must not become the door's controlling terminal.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  int reopened;
  do {
    reopened = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (reopened < 0 && errno == EINTR);
  if (reopened >= 0) {
    output.descriptor = reopened;
    output.reopened = true;
    return output;
  }
  // No /proc, or a kind of file that cannot be opened again: the shared description is
  // made non-blocking for the length of the call.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0) {
    output.restore_flags = flags;
  }
  return output;
}

void ReleaseNonBlockingOutput(const NonBlockingOutput& output, int original) {
  if (output.reopened) {
    close(output.descriptor);
  } else if (output.restore_flags >= 0) {
    fcntl(original, F_SETFL, output.restore_flags);
  }
}

}  // namespace hgp::serial
