// A stand-in door and the monitor in one program, for tests that need a door whose every
// byte they choose: a monitor watches only a door that runs its own program, so the
// stand-in must be this same file.
//   monitor_rig door SOCKET DONE [shell]
//       answers a listing, then an attach with the greeting, the call, the roles and a
//       screen in one send, and holds that connection until the file DONE exists. With
//       "shell" it then asks for the shell at once, unasked, and again as the answer to
//       every Alt-J (ESC j) among the monitor's keys; it prints each message the monitor
//       sends, its type and its payload, a line each.
//   monitor_rig monitor SOCKET     haggleport --monitor --monitor-socket=SOCKET
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "monitor/monitor_client.hpp"
#include "monitor/monitor_protocol.hpp"
#include "platform/os/signals.hpp"
#include "platform/pc/local_screen.hpp"

namespace monitor = hgp::monitor;

namespace {

bool Exists(const std::string& path) {
  struct stat ignored {};
  return stat(path.c_str(), &ignored) == 0;
}

void SendMessage(int peer, monitor::MessageType type, std::string_view payload) {
  const std::string message = monitor::EncodeMessage(type, payload);
  send(peer, message.data(), message.size(), MSG_NOSIGNAL);
}

// The door that asks for the shell: unasked at first, then each time it is asked.
void AskForTheShell(int peer, const std::string& done) {
  SendMessage(peer, monitor::MessageType::kShellStart, "/");
  monitor::MessageReader reader;
  // Bounded (about 30 seconds, or fewer while the monitor talks), should the test never
  // say it is done.
  for (int waited = 0; waited < 30000 && !Exists(done); waited += 20) {
    pollfd readable{peer, POLLIN, 0};
    if (poll(&readable, 1, 20) != 1) continue;
    char buffer[4096];
    const ssize_t count = recv(peer, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    reader.Feed(std::string_view(buffer, static_cast<size_t>(count)));
    while (std::optional<monitor::Message> message = reader.TakeMessage()) {
      std::cout << static_cast<char>(message->type) << " " << message->payload << std::endl;
      if (message->type == monitor::MessageType::kKeys &&
          message->payload.find("\x1bj") != std::string::npos) {
        SendMessage(peer, monitor::MessageType::kShellStart, "/");
      }
    }
  }
}

int ServeDoor(const std::string& path, const std::string& done, bool asks_for_shell) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) ||
      listen(listener, 4) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  hgp::platform::LocalScreen screen;
  screen.WriteAt("Sent with the answer", 3, 5, 0x0E);
  hgp::platform::LocalScreen copy;
  const std::string frame = monitor::EncodeFrame(copy, screen, monitor::FrameKind::kWholeScreen);
  monitor::CallInfo info;
  info.pid = getpid();
  info.caller_name = "Jane Doe";
  const std::string greeting =
      monitor::GreetingLine(monitor::DoorGreeting{}) +
      monitor::EncodeMessage(monitor::MessageType::kInfo, monitor::EncodeCallInfo(info));
  const std::string everything =
      greeting +
      monitor::EncodeMessage(monitor::MessageType::kRole,
                             monitor::EncodeRole(monitor::Role{true, 1, 1, 1})) +
      monitor::EncodeMessage(monitor::MessageType::kFrame, frame);
  if (everything.size() >= 8000) {
    std::cerr << "the answer must be small enough to come in the monitor's first read\n";
    return 1;
  }
  // The listing's connection, then the attaching one, each answered in one send.
  for (const bool attach : {false, true}) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return 1;
    const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::string line;
    char byte = 0;
    while (line.find('\n') == std::string::npos && recv(peer, &byte, 1, 0) == 1) line += byte;
    const std::string& answer = attach ? everything : greeting;
    send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
    if (attach && asks_for_shell) AskForTheShell(peer, done);
    if (attach) {
      for (int waited = 0; waited < 20000 && !Exists(done); waited += 20) usleep(20000);
    }
    close(peer);  // for the attached one: the call has ended, as far as the monitor knows
  }
  close(listener);
  unlink(path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "door" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "shell"))) {
    return ServeDoor(argv[2], argv[3], argc == 5);
  }
  if (mode == "monitor" && argc == 3) {
    hgp::platform::InstallSignalHandlers();  // as the door's program does
    return monitor::RunMonitorCommand(monitor::MonitorRequest{std::string(argv[2]), ""}, std::cout,
                                      std::cerr);
  }
  std::cerr << "usage: monitor_rig door SOCKET DONE [shell] | monitor SOCKET\n";
  return 2;
}
