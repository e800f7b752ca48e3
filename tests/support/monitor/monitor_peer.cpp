/*
 * Plays the monitor's end of a connection over a Unix stream socket. What is sent goes through
 * SendLine; what arrives goes through Fill into reader_, from which the Read methods take a line
 * or whole messages. The greeting line and the messages share that reader, so the line is to be
 * read first. Messages taken by the Read methods pass through Note, which keeps the list, the
 * screen copy and the role in step. The timed reads fix a deadline at the start and wait only for
 * what is left of it, so many small arrivals do not stretch the timeout.
 */
#include "support/monitor/monitor_peer.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace hgp::testing {

namespace {

using Clock = std::chrono::steady_clock;
using monitor::Message;
using monitor::MessageType;

// Never negative, because poll takes a negative timeout as waiting without end. Less than a whole
// millisecond counts as 0, which the callers take as time up.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

MonitorPeer::MonitorPeer(const std::string& socket) {
  descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero as well, so one that exactly fills sun_path is
  // refused.
  if (descriptor_ < 0 || socket.size() >= sizeof address.sun_path) {
    throw std::runtime_error("no socket for " + socket);
  }
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  if (connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The error text is taken before close, which may change errno. The descriptor is closed by
    // hand because the destructor does not run when a constructor throws.
    const std::string error = std::strerror(errno);
    close(descriptor_);
    descriptor_ = -1;
    throw std::runtime_error("cannot connect to " + socket + ": " + error);
  }
}

MonitorPeer::~MonitorPeer() {
  Close();
}

void MonitorPeer::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  // The -1 makes a second call harmless, as when the destructor follows a Close by the test.
  // closed_ is left alone: it tells of the end seen while reading.
  descriptor_ = -1;
}

void MonitorPeer::SendLine(std::string_view line) {
  while (!line.empty() && descriptor_ >= 0) {
    // send may take only part of the line, so the loop goes on with the rest. MSG_NOSIGNAL turns a
    // connection closed at the other end into an error, where SIGPIPE would end the test program.
    const ssize_t sent = send(descriptor_, line.data(), line.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    line.remove_prefix(static_cast<size_t>(sent));
  }
}

void MonitorPeer::Greet(monitor::Purpose purpose, bool can_run_shell) {
  SendLine(monitor::GreetingLine(
      monitor::MonitorGreeting{monitor::kProtocolVersion, purpose, can_run_shell}));
}

void MonitorPeer::Send(MessageType type, std::string_view payload) {
  SendLine(monitor::EncodeMessage(type, payload));
}

void MonitorPeer::SendKeys(std::string_view bytes) {
  Send(MessageType::kKeys, bytes);
}

// True means that the connection can still be read, not that bytes came: a timeout and an
// interrupted call give true as well. False comes once the connection has ended or failed, or
// after Close.
bool MonitorPeer::Fill(Duration timeout) {
  if (closed_ || descriptor_ < 0) return false;
  pollfd watched{descriptor_, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[8192];
  const ssize_t count = recv(descriptor_, buffer, sizeof buffer, 0);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (count <= 0) {
    closed_ = true;
    return false;
  }
  bytes_read_ += static_cast<size_t>(count);
  reader_.Feed(std::string_view(buffer, static_cast<size_t>(count)));
  return true;
}

std::optional<std::string> MonitorPeer::ReadLine(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (bool last = false;;) {
    // Looks in the reader before waiting, so a line that came together with earlier bytes is
    // returned at once.
    if (std::optional<std::string> line = reader_.TakeLine()) return line;
    if (last) return std::nullopt;
    const int left = MillisecondsLeft(deadline);
    last = left == 0;  // what has arrived is still read once
    // When the connection is over, one more round still hands out a line that is already complete
    // in the reader.
    if (!Fill(Duration(left))) last = true;
  }
}

void MonitorPeer::Note(const Message& message) {
  messages_.push_back(message);
  if (message.type == MessageType::kFrame) {
    // Bit 0 of a frame's first byte marks the frames counted as whole; an empty payload has no
    // such byte and must not be indexed.
    if (!message.payload.empty() && (message.payload[0] & 1)) ++whole_frames_;
    monitor::ApplyFrame(message.payload, screen_);
  } else if (message.type == MessageType::kRole) {
    role_ = monitor::DecodeRole(message.payload);
  }
}

std::optional<Message> MonitorPeer::ReadMessage(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (bool last = false;;) {
    if (std::optional<Message> message = reader_.TakeMessage()) {
      Note(*message);
      return message;
    }
    if (last) return std::nullopt;
    const int left = MillisecondsLeft(deadline);
    last = left == 0;  // what has arrived is still read once
    if (!Fill(Duration(left))) last = true;
  }
}

bool MonitorPeer::ReadUntil(const std::function<bool(const MonitorPeer&)>& done, Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // The condition is tested before each read, so if it holds already nothing is taken, and reading
  // stops right after the message that fulfils it.
  while (!done(*this)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    if (!ReadMessage(Duration(left))) return done(*this);
  }
  return true;
}

void MonitorPeer::ReadAvailable() {
  for (;;) {
    while (std::optional<Message> message = reader_.TakeMessage()) Note(*message);
    pollfd watched{descriptor_, POLLIN, 0};
    // Fill gives true even when nothing has arrived, so without this look ahead the loop would
    // never end.
    if (closed_ || descriptor_ < 0 || poll(&watched, 1, 0) <= 0) return;
    if (!Fill(Duration(0))) return;
  }
}

bool MonitorPeer::ReadToEnd(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // If an earlier read has already seen the end, this loop does not run at all, and the one after
  // it still notes the messages left in the reader.
  while (!closed_) {
    while (std::optional<Message> message = reader_.TakeMessage()) Note(*message);
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    Fill(Duration(left));
  }
  while (std::optional<Message> message = reader_.TakeMessage()) Note(*message);
  return true;
}

std::string WaitForSocket(const std::string& directory, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    std::error_code ignored;
    // With the error code a directory that is not there yet yields no entries instead of throwing,
    // and the search is repeated every 10 ms. Even a timeout of 0 gets one look.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
      if (entry.path().extension() == ".sock") return entry.path().string();
    }
    if (MillisecondsLeft(deadline) == 0) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace hgp::testing
