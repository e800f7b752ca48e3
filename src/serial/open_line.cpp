// Opening the driver that `--line=` names, with a clear reason when the line is not there.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/line_driver.hpp"

namespace hgp::serial {

namespace {

bool IsOpen(int handle) {
  return fcntl(handle, F_GETFD) != -1;
}

// A handle the BBS says is the caller's socket: open, a socket, and a stream.
void CheckSocketHandle(const LineSpec& spec) {
  const std::string name = DescribeLineSpec(spec);
  if (!IsOpen(spec.handle)) {
    throw LineOpenError(name + ": handle " + std::to_string(spec.handle) + " is not open");
  }
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(spec.handle, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    throw LineOpenError(name + ": handle " + std::to_string(spec.handle) + " is not a socket");
  }
  if (type != SOCK_STREAM) {
    throw LineOpenError(name + ": handle " + std::to_string(spec.handle) +
                        " is not a stream socket");
  }
  // The caller's line is the door's alone: no program the door starts (the sysop's
  // shell) may inherit it. The flag belongs to this descriptor, not to the board's.
  fcntl(spec.handle, F_SETFD, FD_CLOEXEC);
}

}  // namespace

HandleKind KindOfHandle(int handle) {
  struct stat status {};
  if (handle < 0 || fstat(handle, &status) != 0) return HandleKind::kNotOpen;
  if (S_ISSOCK(status.st_mode)) {
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
      return HandleKind::kStreamSocket;
    }
    return HandleKind::kOtherSocket;
  }
  if (isatty(handle)) return HandleKind::kTerminal;
  return HandleKind::kOther;
}

std::unique_ptr<LineDriver> OpenLine(const LineSpec& spec, const LineOptions& options) {
  switch (spec.kind) {
    case LineSpec::Kind::kNone:
      return MakeNullLine();
    case LineSpec::Kind::kStdio:
      if (!IsOpen(STDIN_FILENO) || !IsOpen(STDOUT_FILENO)) {
        throw LineOpenError("stdio: standard input or output is not open");
      }
      return MakeStdioLine(STDIN_FILENO, STDOUT_FILENO);
    case LineSpec::Kind::kSocket:
      CheckSocketHandle(spec);
      return MakeSocketLine(spec.handle, HandleOwnership::kBorrowed);
    case LineSpec::Kind::kTelnet:
      CheckSocketHandle(spec);
      return MakeTelnetLine(spec.handle, HandleOwnership::kBorrowed);
    case LineSpec::Kind::kTcp:
      return ConnectTcpLine(spec.host, spec.port);
    case LineSpec::Kind::kSerial:
      return OpenSerialLine(spec.device, options);
  }
  return MakeNullLine();
}

}  // namespace hgp::serial
