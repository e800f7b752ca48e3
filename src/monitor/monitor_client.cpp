#include "monitor/monitor_client.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "monitor/linux_console.hpp"
#include "monitor/monitor_paths.hpp"
#include "platform/os/key_decoder.hpp"
#include "platform/os/linux_shell.hpp"
#include "platform/os/monotonic_time.hpp"
#include "platform/os/signals.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/text/text.hpp"

namespace hgp::monitor {

namespace {

constexpr int kAnswerMilliseconds = 3000;
// How often the screen is measured again without a frame, for a terminal resized.
constexpr int kMeasureMilliseconds = 1000;
// How long after the sysop's Alt-J the call may still answer it with the shell. A door
// takes the key at once wherever it waits for one; past this it asked on its own.
constexpr int kShellAnswerMilliseconds = 10000;

// Why the process `pid` is not a haggleport door: the program it runs is not the file
// this monitor runs, by device and inode, as the kernel sees both (a path can lie, a
// file cannot be two). Nothing when it is. A door started before its program was
// replaced (a package upgrade) runs the old file, deleted: this monitor refuses it too,
// and says how to watch it with its own program, which /proc still holds.
std::optional<NoCall> NotADoor(pid_t pid) {
  struct stat own {};
  struct stat peer {};
  if (stat("/proc/self/exe", &own) != 0) {
    return NoCall{std::string("this monitor cannot look at its own program: ") +
                  std::strerror(errno)};
  }
  const std::string process = "process " + std::to_string(pid);
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  if (stat(exe.c_str(), &peer) != 0) {
    return NoCall{"the program of " + process + " cannot be looked at: " + std::strerror(errno)};
  }
  if (own.st_dev == peer.st_dev && own.st_ino == peer.st_ino) return std::nullopt;
  char target[PATH_MAX + 1] = {};
  const ssize_t length = readlink(exe.c_str(), target, PATH_MAX);
  const std::string runs = length > 0 ? std::string(target, static_cast<size_t>(length)) : exe;
  std::string why = "not a door: " + process + " runs " + runs + ", not this haggleport";
  if (runs.ends_with(" (deleted)")) {
    why += " (a door started before its program was replaced is watched with its own: " + exe +
           " --monitor " + std::to_string(pid) + ")";
  }
  return NoCall{why};
}

// The user's name, or the number when it has none.
std::string UserName(uid_t user) {
  const passwd* entry = getpwuid(user);
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

std::string Clock(int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// Minutes left as the status area shows them.
int32_t MinutesLeft(int32_t seconds_left) {
  return seconds_left / 60 + 1;
}

// One connection to a call: the greeting, then messages either way.
class Connection {
 public:
  ~Connection() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  // Connects and checks that the door listening is `owner`'s (or root's own). Nothing
  // when it is; else why not.
  std::optional<NoCall> Open(const std::string& path, uid_t owner) {
    if (path.size() > kLongestSocketPath) return NoCall{"too long a path for a socket"};
    descriptor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) return NoCall{std::strerror(errno)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      return NoCall{std::strerror(error), error == ECONNREFUSED};
    }
    // Who listens is known before a byte is sent: nothing reaches a listener that is
    // not a door of the socket's owner.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != owner) {
      return NoCall{"the program listening there is not the door of the socket's owner"};
    }
    return NotADoor(credentials.pid);
  }
  int descriptor() const { return descriptor_; }
  MessageReader& reader() { return reader_; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }
  bool Send(MessageType type, std::string_view payload) {
    return Send(EncodeMessage(type, payload));
  }

  // Reads what has arrived, waiting at most `milliseconds`; false once the door has
  // closed its end.
  bool Receive(int milliseconds) {
    pollfd watched{descriptor_, POLLIN, 0};
    const int ready = poll(&watched, 1, milliseconds);
    if (ready <= 0) return true;
    char buffer[8192];
    const ssize_t count = recv(descriptor_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (count <= 0) return false;
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(count)));
    return true;
  }

  // Open, then Greet: the call's description, or why there is none.
  std::variant<CallInfo, NoCall> Reach(const std::string& path, uid_t owner,
                                       const MonitorGreeting& greeting) {
    if (std::optional<NoCall> unconnected = Open(path, owner)) return std::move(*unconnected);
    return Greet(greeting);
  }

  // The door's greeting and its first message, the call's description; why not, when
  // the door refuses or does not answer in time.
  std::variant<CallInfo, NoCall> Greet(const MonitorGreeting& greeting) {
    if (!Send(GreetingLine(greeting))) return NoCall{"the door closed the connection"};
    const int64_t deadline = platform::MonotonicMilliseconds() + kAnswerMilliseconds;
    std::optional<DoorGreeting> answer;
    std::optional<Message> message;
    for (;;) {
      if (!answer) {
        if (std::optional<std::string> line = reader_.TakeLine()) {
          answer = ParseDoorGreeting(*line);
          if (!answer) return NoCall{"the program there does not speak the monitor protocol"};
          if (!answer->accepted) return NoCall{"the call refused the monitor: " + answer->refusal};
          if (answer->version != kProtocolVersion) {
            return NoCall{"the call speaks monitor protocol " + std::to_string(answer->version) +
                          " and this monitor " + std::to_string(kProtocolVersion) +
                          ": watch it with the haggleport that runs it"};
          }
        }
      }
      if (answer) message = reader_.TakeMessage();
      if (message) break;
      if (reader_.broken()) return NoCall{"the program there does not speak the monitor protocol"};
      const int64_t left = deadline - platform::MonotonicMilliseconds();
      if (left <= 0) {
        return NoCall{"the call did not answer within " +
                      std::to_string(kAnswerMilliseconds / 1000) + " seconds"};
      }
      if (!Receive(static_cast<int>(left))) {
        return NoCall{answer ? "the call closed the connection"
                             : "the call closed the connection before it answered (only the "
                               "door's own user and root may watch it)"};
      }
    }
    std::optional<CallInfo> decoded =
        message->type == MessageType::kInfo ? DecodeCallInfo(message->payload) : std::nullopt;
    if (!decoded) return NoCall{"the call's answer is not a description of the call"};
    return *decoded;
  }

 private:
  int descriptor_ = -1;
  MessageReader reader_;
};

// The directory a socket lies in.
std::string DirectoryOf(const std::string& socket) {
  const size_t slash = socket.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : socket.substr(0, slash);
}

// Whose door is listening at `socket`: its owner, who must be this user unless this is
// root, and who must own the directory it lies in too (or root must), so that nobody
// else can have put it there.
std::variant<uid_t, NoCall> SocketOwner(const std::string& socket) {
  struct stat status {};
  struct stat directory {};
  if (lstat(socket.c_str(), &status) != 0) return NoCall{std::strerror(errno)};
  if (!S_ISSOCK(status.st_mode)) return NoCall{"it is not a socket"};
  if (geteuid() != 0 && status.st_uid != geteuid()) {
    return NoCall{"it belongs to user " + std::to_string(status.st_uid)};
  }
  if (stat(DirectoryOf(socket).c_str(), &directory) != 0) return NoCall{std::strerror(errno)};
  if (directory.st_uid != status.st_uid && directory.st_uid != 0) {
    return NoCall{"it is user " + std::to_string(status.st_uid) + "'s, in a directory of user " +
                  std::to_string(directory.st_uid) + "'s"};
  }
  return status.st_uid;
}

// The footer that says who types.
std::string RoleText(const Role& role) {
  std::string text = "Monitor " + std::to_string(role.your_number) +
                     " (monitors attached: " + std::to_string(role.attached) + "): ";
  if (role.you_type) {
    text += "you type";
  } else if (role.typist_number != 0) {
    text += "you watch, monitor " + std::to_string(role.typist_number) + " types";
  } else {
    text += "you watch";
  }
  return text + ". Ctrl-] leaves the call running.";
}

// The attached monitor: the door's frames onto this terminal, this terminal's keys to
// the door, and the sysop's shell here when the sysop asked for it. Nothing starts on the
// door's word alone: a shell runs only as the door's yes to this sysop's own Alt-J.
class Session {
 public:
  Session(Connection& door, std::unique_ptr<LinuxConsole> console)
      : door_(door), console_(std::move(console)) {
    shell_ = std::make_unique<platform::LinuxShell>(
        console_->descriptor(),
        [this](const platform::LocalScreen& shown) { console_->HandOver(shown); },
        [this] { console_->Resume(); });
  }

  // Runs until the sysop leaves or the call ends; how it ended, for the sysop.
  std::string Run() {
    // What came in the read that brought the door's answer (the roles, the first screen)
    // is taken now: the socket will not say it is there.
    if (!TakeMessages()) return ended_;
    for (;;) {
      int due = console_->Present(screen_);
      if (due < 0 || due > kMeasureMilliseconds) due = kMeasureMilliseconds;
      const bool in_shell = shell_->Running();
      pollfd watched[3] = {
          {door_.descriptor(), POLLIN, 0},
          {platform::SignalWaitDescriptor(), POLLIN, 0},
          {in_shell ? shell_->WaitDescriptor() : console_->descriptor(), POLLIN, 0}};
      const int ready = poll(watched, 3, due);
      if (platform::PendingSignal() != platform::DoorSignal::kNone) {
        platform::TakePendingSignal();
        return "left the call running";
      }
      if (ready <= 0) continue;
      if (watched[0].revents != 0) {
        if (!door_.Receive(0)) return ended_.empty() ? "the call has ended" : ended_;
        if (!TakeMessages()) return ended_;
      }
      if (in_shell) {
        if (!shell_->Running()) ShellEnded();
      } else if (watched[2].revents != 0 && !TakeKeys()) {
        return "left the call running";
      }
    }
  }

  void Stop() {
    if (shell_->Running()) shell_->Stop();
  }

 private:
  // False when the call has ended, or sent what no call sends.
  bool TakeMessages() {
    while (std::optional<Message> message = door_.reader().TakeMessage()) {
      switch (message->type) {
        case MessageType::kFrame:
          if (!ApplyFrame(message->payload, screen_)) {
            ended_ = "the call sent a frame no door sends; left it";
            return false;
          }
          break;
        case MessageType::kRole:
          if (std::optional<Role> role = DecodeRole(message->payload)) {
            you_type_ = role->you_type;
            console_->SetFooter(RoleText(*role));
          }
          break;
        case MessageType::kShellStart:
          if (ShellAsked()) {
            StartShell(message->payload);
          } else {
            // Not asked for here: the door hears at once that it has ended, and goes on.
            door_.Send(MessageType::kShellEnded, {});
            console_->SetFooter("The call asked for a shell that was not asked for here: refused.");
          }
          break;
        case MessageType::kShellStop:
          if (shell_->Running()) shell_->Stop();
          ShellEnded();
          break;
        case MessageType::kBye:
          ended_ = "the call has ended" +
                   (message->payload.empty() ? std::string() : " (" + message->payload + ")");
          return false;
        default:
          break;
      }
    }
    if (door_.reader().broken()) {
      ended_ = "the call sent what no door sends; left it";
      return false;
    }
    return true;
  }

  // False when the sysop leaves.
  bool TakeKeys() {
    char buffer[512];
    const ssize_t count = read(console_->descriptor(), buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (count <= 0) return false;  // the terminal has gone
    const std::string_view bytes(buffer, static_cast<size_t>(count));
    const size_t detach = bytes.find(kDetachKey);
    const std::string_view keys = bytes.substr(0, detach);
    if (!keys.empty()) {
      NoteShellAsked(keys);
      door_.Send(MessageType::kKeys, keys);
    }
    return detach == std::string_view::npos;
  }

  // Reads the sysop's keys as the door will (the same decoder): an Alt-J typed while
  // this monitor types is a request for the shell, which the door may answer.
  void NoteShellAsked(std::string_view keys) {
    const int64_t now = platform::MonotonicMilliseconds();
    typed_.Elapse(static_cast<int>(std::min<int64_t>(now - typed_at_, 1000000)));
    typed_at_ = now;
    typed_.Feed(keys);
    while (std::optional<platform::LocalKey> key = typed_.Take()) {
      if (you_type_ && key->alt && key->scan_code == platform::scan::kAltJ) shell_asked_at_ = now;
    }
  }
  // Whether the door's shell start answers an Alt-J of this sysop's; each answers one.
  bool ShellAsked() {
    const bool asked =
        shell_asked_at_ >= 0 &&
        platform::MonotonicMilliseconds() - shell_asked_at_ <= kShellAnswerMilliseconds;
    shell_asked_at_ = -1;
    return asked;
  }

  // The shell runs in the door's own directory when this user may enter it, as a shell
  // started by the door would; otherwise where the monitor was started.
  void StartShell(const std::string& directory) {
    here_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      // Stays where it is.
    }
    if (!shell_->Start(screen_)) ShellEnded();
  }

  void ShellEnded() {
    if (here_ >= 0) {
      if (fchdir(here_) != 0) {
        // The directory has gone; the monitor goes on where it is.
      }
      close(here_);
      here_ = -1;
    }
    door_.Send(MessageType::kShellEnded, {});
  }

  Connection& door_;
  std::unique_ptr<LinuxConsole> console_;
  std::unique_ptr<platform::LinuxShell> shell_;
  platform::LocalScreen screen_;
  std::string ended_;
  int here_ = -1;
  bool you_type_ = false;
  platform::KeyDecoder typed_;
  int64_t typed_at_ = platform::MonotonicMilliseconds();
  int64_t shell_asked_at_ = -1;
};

std::string Describe(const FoundCall& call) {
  return "the call of " +
         (call.info.caller_name.empty() ? "an unnamed caller" : call.info.caller_name) + " on " +
         call.info.node_directory + " (process " + std::to_string(call.info.pid) + ")";
}

int Attach(const FoundCall& call, std::ostream& out, std::ostream& errors) {
  // The sysop's terminal: the screen goes there, and the shell may run there.
  const int probe = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) {
    errors << "haggleport: the monitor needs a terminal to draw the call on\n";
    return 1;
  }
  close(probe);
  Connection door;
  const std::variant<CallInfo, NoCall> greeted = door.Reach(
      call.socket, call.owner, MonitorGreeting{kProtocolVersion, Purpose::kAttach, true});
  if (const NoCall* no_call = std::get_if<NoCall>(&greeted)) {
    errors << "haggleport: cannot watch the call at " << platform::ShownText(call.socket) << ": "
           << platform::ShownText(no_call->reason) << "\n";
    return 1;
  }
  FoundCall attached = call;
  attached.info = std::get<CallInfo>(greeted);
  out << "haggleport: watching " << platform::ShownText(Describe(attached))
      << "; Ctrl-] leaves it running.\n"
      << std::flush;
  std::unique_ptr<LinuxConsole> console;
  try {
    console = LinuxConsole::Open(ConsoleSetting{ConsoleSetting::Kind::kTty, {}}, -1);
  } catch (const std::exception& failure) {
    errors << "haggleport: cannot use this terminal: " << failure.what() << "\n";
    return 1;
  }
  std::string how;
  {
    Session session(door, std::move(console));
    how = session.Run();
    session.Stop();
  }
  out << "haggleport: " << platform::ShownText(how) << ".\n";
  return 0;
}

}  // namespace

std::variant<FoundCall, NoCall> AskCall(const std::string& socket) {
  const std::variant<uid_t, NoCall> owned = SocketOwner(socket);
  if (const NoCall* no_call = std::get_if<NoCall>(&owned)) return *no_call;
  const uid_t owner = std::get<uid_t>(owned);
  Connection door;
  std::variant<CallInfo, NoCall> greeted =
      door.Reach(socket, owner, MonitorGreeting{kProtocolVersion, Purpose::kList, false});
  if (CallInfo* info = std::get_if<CallInfo>(&greeted)) {
    return FoundCall{socket, owner, std::move(*info)};
  }
  NoCall& no_call = std::get<NoCall>(greeted);
  // Nobody listens there: a door that died without its way out (SIGKILL) left it. Only
  // this user's own are cleared away: what lies in another user's directory is theirs.
  const size_t slash = socket.rfind('/');
  const std::optional<pid_t> pid =
      ProcessOfSocketName(slash == std::string::npos ? socket : socket.substr(slash + 1));
  if (!no_call.nobody_listens || !pid || kill(*pid, 0) == 0 || errno != ESRCH) return no_call;
  struct stat directory {};
  if (owner != geteuid() || stat(DirectoryOf(socket).c_str(), &directory) != 0 ||
      directory.st_uid != geteuid()) {
    no_call.reason = "process " + std::to_string(*pid) +
                     " has ended without removing it; left for user " + UserName(owner) +
                     " to clear";
  } else if (unlink(socket.c_str()) == 0) {
    no_call.reason = "process " + std::to_string(*pid) + " has ended without removing it; removed";
  }
  return no_call;
}

CallListing FindCalls(const std::vector<std::string>& directories) {
  CallListing found;
  std::vector<FoundCall>& calls = found.calls;
  std::vector<std::string>& notes = found.notes;
  for (const std::string& directory : directories) {
    const std::variant<uid_t, UnusableDirectory> checked =
        CheckPrivateDirectory(directory, geteuid());
    if (const auto* unusable = std::get_if<UnusableDirectory>(&checked)) {
      if (!unusable->missing) notes.push_back(directory + " is not looked in: " + unusable->reason);
      continue;
    }
    const uid_t owner = std::get<uid_t>(checked);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) {
      if (ProcessOfSocketName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::variant<FoundCall, NoCall> asked = AskCall(directory + "/" + name);
      if (FoundCall* call = std::get_if<FoundCall>(&asked)) {
        if (call->owner == owner) {
          calls.push_back(std::move(*call));
        } else {
          notes.push_back(directory + "/" + name +
                          " is not looked at: it is not the directory owner's");
        }
      } else if (const NoCall& no_call = std::get<NoCall>(asked); !no_call.reason.empty()) {
        notes.push_back(directory + "/" + name + ": " + no_call.reason);
      }
    }
  }
  return found;
}

std::string ListingText(const std::vector<FoundCall>& calls) {
  if (calls.empty()) return "No call is running that this user may watch.\n";
  size_t node_width = 4, name_width = 6;
  for (const FoundCall& call : calls) {
    node_width = std::max(node_width, call.info.node_directory.size());
    name_width = std::max(name_width, call.info.caller_name.size());
  }
  // What the call says of itself is shown as text: a door's node and caller come from
  // a drop file.
  auto padded = [](std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  std::string text = "     " + padded("NODE", node_width) + "  " + padded("CALLER", name_width) +
                     "  LEFT      RUNNING   PROCESS  USER\n";
  for (size_t index = 0; index < calls.size(); ++index) {
    const CallInfo& info = calls[index].info;
    char number[32];
    std::snprintf(number, sizeof number, "%3zu  ", index + 1);
    text += number + padded(platform::ShownText(info.node_directory), node_width) + "  " +
            padded(platform::ShownText(info.caller_name), name_width) + "  " +
            padded(std::to_string(MinutesLeft(info.seconds_left)) + " min", 8) + "  " +
            padded(Clock(info.seconds_running), 8) + "  " + padded(std::to_string(info.pid), 7) +
            "  " + UserName(calls[index].owner) + "\n";
  }
  return text;
}

std::vector<size_t> CallsNamed(const std::vector<FoundCall>& calls, const std::string& name) {
  std::vector<size_t> named;
  const bool digits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (digits && name.size() < 9) {
    const long number = std::stol(name);
    if (number >= 1 && static_cast<size_t>(number) <= calls.size())
      return {static_cast<size_t>(number - 1)};
    for (size_t index = 0; index < calls.size(); ++index) {
      if (calls[index].info.pid == number) named.push_back(index);
    }
    return named;
  }
  std::string wanted = name;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  for (size_t index = 0; index < calls.size(); ++index) {
    const std::string& node = calls[index].info.node_directory;
    if (node == wanted || calls[index].socket == wanted || node.ends_with("/" + wanted)) {
      named.push_back(index);
    }
  }
  return named;
}

int RunMonitorCommand(const MonitorRequest& request, std::ostream& out, std::ostream& errors) {
  CallListing listing;
  if (request.socket) {
    std::variant<FoundCall, NoCall> asked = AskCall(*request.socket);
    if (const NoCall* no_call = std::get_if<NoCall>(&asked)) {
      errors << "haggleport: no call to watch at " << platform::ShownText(*request.socket) << ": "
             << platform::ShownText(no_call->reason) << "\n";
      return 1;
    }
    listing.calls.push_back(std::get<FoundCall>(std::move(asked)));
  } else {
    listing = FindCalls(ListingDirectories(Places::OfThisProcess()));
  }
  const std::vector<FoundCall>& calls = listing.calls;
  const std::vector<std::string>& notes = listing.notes;
  // Names and programs in the notes are other users' to choose: shown as text.
  for (const std::string& note : notes)
    errors << "haggleport: " << platform::ShownText(note) << "\n";
  out << ListingText(calls) << std::flush;
  if (calls.empty()) return request.call.empty() ? 0 : 1;
  if (request.call.empty()) {
    // The only call is watched at once when it is this user's own (or the one socket
    // named); another user's call, which root sees, only when it is named.
    if (calls.size() == 1 && (request.socket || calls[0].owner == geteuid())) {
      return Attach(calls[0], out, errors);
    }
    out << "Name the one to watch: haggleport --monitor N (its number above, its process id or "
           "its node's directory).\n";
    return 0;
  }
  const std::vector<size_t> named = CallsNamed(calls, request.call);
  if (named.size() != 1) {
    errors << "haggleport: " << (named.empty() ? "no call above is " : "several calls above are ")
           << request.call << "\n";
    return 1;
  }
  return Attach(calls[named[0]], out, errors);
}

}  // namespace hgp::monitor
