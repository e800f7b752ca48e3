// Clean bytes over a connected socket: one the BBS passed in (its pass-through socket,
// telnet work already done) or one the door connected itself to a port the BBS listens on.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/os/unique_descriptor.hpp"
#include "serial/descriptor_line.hpp"

namespace hgp::serial {

namespace {

// A board that does not answer within this long is not going to.
constexpr int kConnectTimeoutMs = 10000;

class SocketLine final : public DescriptorLine {
 public:
  SocketLine(int handle, HandleOwnership ownership)
      : DescriptorLine(handle, handle, Transfer::kSocket) {
    // The board's own socket stays open for the board.
    if (ownership == HandleOwnership::kOwned) OnRelease([handle] { close(handle); });
  }
};

// Connects `handle` within the time limit; 0 or the errno of the failure.
int ConnectWithin(int handle, const addrinfo& address, int timeout_ms) {
  if (connect(handle, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  pollfd watched{handle, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&watched, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

std::unique_ptr<LineDriver> MakeSocketLine(int handle, HandleOwnership ownership) {
  return std::make_unique<SocketLine>(handle, ownership);
}

std::unique_ptr<LineDriver> ConnectTcpLine(const std::string& host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) throw LineOpenError("cannot find " + host + ": " + gai_strerror(lookup));
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);

  int last_error = ECONNREFUSED;
  for (addrinfo* address = addresses.get(); address; address = address->ai_next) {
    platform::UniqueDescriptor handle(socket(address->ai_family,
                                             address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                             address->ai_protocol));
    if (!handle.valid()) {
      last_error = errno;
      continue;
    }
    last_error = ConnectWithin(handle.get(), *address, kConnectTimeoutMs);
    if (last_error == 0) {
      // Each send is one piece for the caller now, not something to hold back for more.
      int on = 1;
      setsockopt(handle.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return std::make_unique<SocketLine>(handle.Release(), HandleOwnership::kOwned);
    }
  }
  throw LineOpenError("cannot connect to " + where + ": " + std::strerror(last_error));
}

}  // namespace hgp::serial
