/*
 * Joins line drivers to real descriptors within the test process and times how they behave. Each
 * maker opens a connection, gives one side to the driver and keeps the other in the LineRig, whose
 * two lists say what the rig itself must close. The reading and timing helpers wait with poll, so
 * a silent line cannot hold the test for good.
 */
#include "support/serial/line_rig.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace hgp::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void OpenPty(int& master, int& slave, std::string& path) {
  char name[256];
  Check(openpty(&master, &slave, name, nullptr, nullptr) == 0, "openpty");
  path = name;
}

}  // namespace

// The driver goes first, while its descriptors are still open. A rig that was moved from has no
// driver and empty lists, so it closes nothing.
LineRig::~LineRig() {
  line.reset();
  for (int descriptor : far_ends) close(descriptor);
  for (int descriptor : near_ends) close(descriptor);
}

void LineRig::HangUp() {
  for (int descriptor : far_ends) close(descriptor);
  // Without this the destructor would close the same numbers again, which may by then belong to
  // something else. far_read and far_write keep their old values and must not be used any more.
  far_ends.clear();
}

LineRig StdioOverPipes() {
  int input[2], output[2];
  Check(pipe(input) == 0 && pipe(output) == 0, "pipe");
  LineRig rig;
  rig.line = serial::MakeStdioLine(input[0], output[1]);
  // pipe gives the read end at 0 and the write end at 1, so the caller types into input[1] and
  // hears output[0].
  rig.far_write = input[1];
  rig.far_read = output[0];
  rig.far_ends = {input[1], output[0]};
  rig.near_ends = {input[0], output[1]};
  return rig;
}

LineRig StdioOverPty() {
  LineRig rig;
  int master, slave;
  OpenPty(master, slave, rig.slave_path);
  rig.line = serial::MakeStdioLine(slave, slave);
  rig.far_read = rig.far_write = master;
  rig.far_ends = {master};
  // The slave is both input and output of the driver but is listed once, so it is closed once.
  rig.near_ends = {slave};
  return rig;
}

static LineRig OverSocketPair(bool telnet) {
  int pair[2];
  Check(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0, "socketpair");
  LineRig rig;
  // The driver only borrows pair[0]; the rig closes it through near_ends.
  rig.line = telnet ? serial::MakeTelnetLine(pair[0], serial::HandleOwnership::kBorrowed)
                    : serial::MakeSocketLine(pair[0], serial::HandleOwnership::kBorrowed);
  rig.far_read = rig.far_write = pair[1];
  rig.far_ends = {pair[1]};
  rig.near_ends = {pair[0]};
  return rig;
}

LineRig SocketOverSocketPair() {
  return OverSocketPair(false);
}
LineRig TelnetOverSocketPair() {
  return OverSocketPair(true);
}

LineRig TcpToLoopback() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(listener >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0, so the system picks a free one, and getsockname tells which.
  Check(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  Check(listen(listener, 1) == 0, "listen");
  Check(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
  LineRig rig;
  // The kernel completes the connection from the listen queue before accept is called, so one
  // thread can play both ends. near_ends stays empty, as the rig holds no descriptor of the
  // driver's side.
  rig.line = serial::ConnectTcpLine("127.0.0.1", ntohs(address.sin_port));
  int accepted = accept(listener, nullptr, nullptr);
  close(listener);
  Check(accepted >= 0, "accept");
  rig.far_read = rig.far_write = accepted;
  rig.far_ends = {accepted};
  return rig;
}

LineRig SerialOverPty() {
  LineRig rig;
  int master, slave;
  OpenPty(master, slave, rig.slave_path);
  // The driver opens the terminal again by its path. The slave kept in near_ends holds the
  // terminal open, so the master does not read as ended when the driver closes its own descriptor.
  rig.line = serial::OpenSerialLine(rig.slave_path, serial::LineOptions{});
  rig.far_read = rig.far_write = master;
  rig.far_ends = {master};
  rig.near_ends = {slave};
  return rig;
}

void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(descriptor, bytes.data(), bytes.size());
    // An interrupted write is tried again, and a partial one goes on with what is left.
    if (count < 0 && errno == EINTR) continue;
    Check(count > 0, "write");
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

std::string ReadBytes(int descriptor, size_t count, std::chrono::milliseconds timeout) {
  std::string bytes;
  Clock::time_point start = Clock::now();
  while (bytes.size() < count) {
    auto left = timeout - Since(start);
    if (left.count() <= 0) break;
    pollfd watched{descriptor, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    // Asking for no more than is missing leaves later bytes in the descriptor for the next read.
    ssize_t got = read(descriptor, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

std::string ReadUntilQuiet(int descriptor, std::chrono::milliseconds quiet) {
  std::string bytes;
  for (;;) {
    pollfd watched{descriptor, POLLIN, 0};
    // The wait starts afresh after each read: with 200 ms of quiet, bytes coming every 150 ms keep
    // it going.
    if (poll(&watched, 1, static_cast<int>(quiet.count())) <= 0) return bytes;
    char buffer[4096];
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

std::string ReadKeys(serial::LineDriver& line, size_t count, std::chrono::milliseconds timeout) {
  std::string keys;
  Clock::time_point start = Clock::now();
  while (keys.size() < count) {
    // Asked before waiting, since a driver may already hold keys it has read, and poll would not
    // wake for those.
    if (line.CharsWaiting()) {
      keys.push_back(static_cast<char>(line.ReadChar()));
      continue;
    }
    auto left = timeout - Since(start);
    if (left.count() <= 0 || line.WaitDescriptor() < 0) break;
    pollfd watched{line.WaitDescriptor(), POLLIN, 0};
    poll(&watched, 1, static_cast<int>(left.count()));
  }
  return keys;
}

bool SendWhole(serial::LineDriver& line, std::string_view bytes,
               std::chrono::milliseconds timeout) {
  Clock::time_point start = Clock::now();
  line.Send(bytes);
  while (line.Unsent() > 0) {
    auto left = timeout - Since(start);
    if (left.count() <= 0) return false;
    pollfd watched{line.OutputWaitDescriptor(), POLLOUT, 0};
    poll(&watched, 1, static_cast<int>(left.count()));
    line.ContinueSending();
  }
  // Nothing left unsent is not enough, as the line may have lost its caller meanwhile.
  return !line.CarrierLost();
}

std::optional<std::chrono::milliseconds> TimeUntilCarrierLost(serial::LineDriver& line,
                                                              std::chrono::milliseconds limit) {
  constexpr int kTickMs = 55;
  Clock::time_point start = Clock::now();
  while (Since(start) < limit) {
    if (line.CarrierLost()) return Since(start);
    pollfd watched{line.WaitDescriptor(), POLLIN, 0};
    // Without a descriptor the count is 0 and poll is a plain sleep of one tick. The limit is
    // checked only between waits, so the search can run over it by about a tick.
    poll(&watched, line.WaitDescriptor() >= 0 ? 1 : 0, kTickMs);
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> TimeUntilAWaitWakes(serial::LineDriver& line,
                                                             const std::function<void()>& hang_up,
                                                             std::chrono::milliseconds limit) {
  // Asking for no events still reports a hang-up or an error, which poll always gives; a negative
  // descriptor is ignored.
  pollfd watched[2] = {{line.WaitDescriptor(), POLLIN, 0}, {line.HangUpWaitDescriptor(), 0, 0}};
  std::thread caller(hang_up);
  const Clock::time_point start = Clock::now();
  const int ready = poll(watched, 2, static_cast<int>(limit.count()));
  const std::chrono::milliseconds waited = Since(start);
  // Joined before either return, since destroying a thread that is still joinable ends the
  // program.
  caller.join();
  if (ready <= 0) return std::nullopt;
  return waited;
}

std::string Pattern(size_t size) {
  std::string bytes(size, 'a');
  // Byte 26 is 'a' again, so lost or repeated bytes show as a break in the order unless they
  // number a multiple of 26.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

}  // namespace hgp::testing
