#include "monitor/monitor_listener.hpp"

#include <errno.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/os/monotonic_time.hpp"
#include "platform/os/signals.hpp"

namespace hgp::monitor {

namespace {

// What one pass reads of one monitor at most, so a monitor that floods the door with
// keys cannot keep it from the caller.
constexpr size_t kMostReadPerPass = 16 * 1024;
// The kernel's buffer for a monitor's socket: what it holds comes on top of ours.
constexpr int kSocketBuffer = 16 * 1024;
// After the door ran out of descriptors, how long it leaves new monitors waiting.
constexpr int kListenPauseMilliseconds = 1000;
// How often the sysop's log hears of refused monitors at most.
constexpr int kRefusalNoteMilliseconds = 60000;

[[noreturn]] void Refuse(const std::string& what) {
  throw std::runtime_error(what);
}

void Raise(int flag) {
  const uint64_t one = 1;
  ssize_t ignored = write(flag, &one, sizeof one);
  (void)ignored;
}

void Lower(int flag) {
  uint64_t count = 0;
  ssize_t ignored = read(flag, &count, sizeof count);
  (void)ignored;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Whether a socket at `path` has someone listening.
bool Answered(const std::string& path) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;  // cannot tell: leave it be
  const sockaddr_un address = AddressOf(path);
  const bool answered =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      errno != ECONNREFUSED;
  close(probe);
  return answered;
}

// Binds `listener` at `at`, private to this user: 0, or the errno of the failure.
int BindPrivately(int listener, const std::string& at) {
  const sockaddr_un address = AddressOf(at);
  const mode_t old_mask = umask(0177);
  const int bound = bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int error = errno;
  umask(old_mask);
  if (bound != 0) return error;
  if (chmod(at.c_str(), 0600) == 0) return 0;
  error = errno;
  unlink(at.c_str());
  return error;
}

// Gives the socket the name `path`: a link to the listening socket at `place`, or, with
// no place, a bind there. A socket left at `path` by a door that died is taken over;
// anything else there is refused, never removed.
void PlaceAt(int listener, const std::string& place, const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    const int error = place.empty()                            ? BindPrivately(listener, path)
                      : link(place.c_str(), path.c_str()) == 0 ? 0
                                                               : errno;
    if (error == 0) return;
    if (error != EEXIST && error != EADDRINUSE) Refuse(path + ": " + std::strerror(error));
    struct stat status {};
    if (attempt > 0 || lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != geteuid() || Answered(path)) {
      Refuse(path + ": something else is there already");
    }
    unlink(path.c_str());  // a dead door's: nobody answers on it
  }
}

// Where the socket listens before it has its name: beside it, so link(2) can name it.
// Empty when that would be too long a path for a socket.
std::string ListeningPlace(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string place = directory + "/.hgp-" + std::to_string(getpid()) + ".new";
  return place.size() <= kLongestSocketPath ? place : std::string();
}

// Binds `listener` at `path` and makes it listen. It listens before anything is at
// `path`, so whoever finds a socket there that refuses a connection may take it for a
// dead door's: a listing run just as a door starts does not remove the new door's socket,
// nor is a monitor that finds it refused.
void BindAndListen(int listener, const std::string& path, int backlog) {
  const std::string place = ListeningPlace(path);
  if (place.empty()) {
    PlaceAt(listener, "", path);
    platform::RemoveOnExit(path);
    if (listen(listener, backlog) != 0) {
      const int error = errno;
      unlink(path.c_str());
      platform::ForgetRemoveOnExit(path);
      Refuse(path + ": " + std::strerror(error));
    }
    return;
  }
  unlink(place.c_str());  // left by a door of this process id that died
  if (const int error = BindPrivately(listener, place); error != 0) {
    Refuse(place + ": " + std::strerror(error));
  }
  platform::RemoveOnExit(place);
  try {
    if (listen(listener, backlog) != 0) Refuse(place + ": " + std::strerror(errno));
    PlaceAt(listener, place, path);
  } catch (...) {
    unlink(place.c_str());
    platform::ForgetRemoveOnExit(place);
    throw;
  }
  platform::RemoveOnExit(path);
  unlink(place.c_str());
  platform::ForgetRemoveOnExit(place);
}

}  // namespace

struct MonitorListener::Peer {
  enum class State { kGreeting, kAttached, kLeaving, kGone };
  int descriptor = -1;
  State state = State::kGreeting;
  int number = 0;  // from 1, in the order monitors attached
  bool can_run_shell = false;
  int64_t connected_at = 0;
  MessageReader reader;
  std::string queue;  // what the monitor has not taken yet, from queue_start on
  size_t queue_start = 0;
  platform::LocalScreen copy;  // the screen as the monitor will have it once it has read the queue
  uint64_t shown_version = 0;
  bool whole_screen_due = true;
  bool dropping = false;  // frames were dropped: a whole screen once the queue is empty
  FramePacer pacer;
  size_t Queued() const { return queue.size() - queue_start; }
};

std::unique_ptr<MonitorListener> MonitorListener::Open(const platform::LocalScreen& screen,
                                                       Options options) {
  using Kind = SocketSetting::Kind;
  if (options.setting.kind == Kind::kNone) return nullptr;
  if (!options.milliseconds) options.milliseconds = platform::MonotonicMilliseconds;
  std::string path = options.setting.path;
  if (options.setting.kind == Kind::kDefault) {
    const std::string directory = SocketDirectory(Places::OfThisProcess());
    if (const auto unusable = MakePrivateDirectory(directory, geteuid())) {
      Refuse("the directory " + directory + " cannot be used: " + unusable->reason);
    }
    const size_t room = kLongestSocketPath - directory.size() - 1;
    if (directory.size() + 16 > kLongestSocketPath) {
      Refuse("the directory " + directory + " is too long a path for a socket");
    }
    path = directory + "/" + SocketName(getpid(), options.node_directory, room);
  }
  if (path.empty() || path.size() > kLongestSocketPath) {
    Refuse(path + ": too long a path for a socket (at most " + std::to_string(kLongestSocketPath) +
           " bytes)");
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) Refuse(std::string("socket: ") + std::strerror(errno));
  try {
    BindAndListen(listener, path, kMostGreeting);
  } catch (...) {
    close(listener);
    throw;
  }
  return std::unique_ptr<MonitorListener>(
      new MonitorListener(screen, std::move(options), listener, std::move(path)));
}

MonitorListener::MonitorListener(const platform::LocalScreen& screen, Options options, int listener,
                                 std::string path)
    : screen_(screen), options_(std::move(options)), listener_(listener), path_(std::move(path)) {
  started_at_ = Now();
  keys_time_ = started_at_;
  key_flag_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  shell_flag_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MonitorListener::~MonitorListener() {
  Close("");
  for (int flag : {key_flag_, shell_flag_}) {
    if (flag >= 0) close(flag);
  }
}

void MonitorListener::Close(std::string_view how) {
  if (listener_ < 0) return;
  for (const std::unique_ptr<Peer>& peer : peers_) {
    if (peer->state == Peer::State::kAttached) {
      // The screen as the call left it ("Returning to BBS..."), whatever the frame rate.
      int64_t ignored = -1;
      PresentTo(*peer, Now(), ignored, true);
      if (peer->number == shell_peer_) Send(*peer, MessageType::kShellStop, {});
      Send(*peer, MessageType::kBye, how);
      Flush(*peer);
    }
    if (peer->descriptor >= 0) close(peer->descriptor);
    peer->descriptor = -1;
  }
  peers_.clear();
  close(listener_);
  listener_ = -1;
  unlink(path_.c_str());
  platform::ForgetRemoveOnExit(path_);
}

int MonitorListener::attached() const {
  return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& peer) {
    return peer->state == Peer::State::kAttached;
  }));
}

size_t MonitorListener::QueuedBytes() const {
  size_t total = 0;
  for (const std::unique_ptr<Peer>& peer : peers_) total += peer->Queued();
  return total;
}

CallInfo MonitorListener::Info() const {
  CallInfo info;
  info.pid = static_cast<int32_t>(getpid());
  info.seconds_running = static_cast<int32_t>((Now() - started_at_) / 1000);
  info.node_directory = options_.node_directory;
  if (options_.describe) options_.describe(info);
  return info;
}

MonitorListener::Peer* MonitorListener::Typist() const {
  Peer* typist = nullptr;
  for (const std::unique_ptr<Peer>& peer : peers_) {
    if (peer->state != Peer::State::kAttached) continue;
    if (typist == nullptr || peer->number < typist->number) typist = peer.get();
  }
  return typist;
}

void MonitorListener::AddSources(std::vector<pollfd>& watched) {
  if (listener_ < 0) return;
  if (Now() >= listening_again_at_) watched.push_back(pollfd{listener_, POLLIN, 0});
  for (const std::unique_ptr<Peer>& peer : peers_) {
    if (peer->descriptor < 0) continue;
    const short events = static_cast<short>(POLLIN | (peer->Queued() > 0 ? POLLOUT : 0));
    watched.push_back(pollfd{peer->descriptor, events, 0});
  }
}

void MonitorListener::Serve(std::span<const pollfd> ready) {
  for (const pollfd& entry : ready) {
    if (entry.revents == 0) continue;
    if (entry.fd == listener_) {
      Accept();
      continue;
    }
    for (const std::unique_ptr<Peer>& peer : peers_) {
      if (peer->descriptor != entry.fd) continue;
      if (entry.revents & POLLOUT) Flush(*peer);
      if (entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) Receive(*peer);
      break;
    }
  }
  Sweep();
}

void MonitorListener::Accept() {
  for (;;) {
    const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection stays in the backlog, readable for ever: leave it a while
        // rather than wake for it again and again.
        listening_again_at_ = Now() + kListenPauseMilliseconds;
      }
      return;
    }
    ucred peer_credentials{};
    socklen_t length = sizeof peer_credentials;
    const bool known =
        getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer_credentials, &length) == 0;
    // Only the door's own user and root may watch or steer the call; anyone else is
    // let go before a byte is sent.
    if (!known || (peer_credentials.uid != geteuid() && peer_credentials.uid != 0)) {
      close(descriptor);
      ++refusals_untold_;
      const int64_t now = Now();
      if (options_.tell &&
          (refusals_told_at_ < 0 || now - refusals_told_at_ >= kRefusalNoteMilliseconds)) {
        options_.tell("refused " + std::to_string(refusals_untold_) + " monitor connection" +
                      (refusals_untold_ == 1 ? "" : "s") + " on " + path_ + " from user " +
                      (known ? std::to_string(peer_credentials.uid) : std::string("unknown")) +
                      ": only the door's own user and root may watch the call");
        refusals_told_at_ = now;
        refusals_untold_ = 0;
      }
      continue;
    }
    const int greeting =
        static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& peer) {
          return peer->state == Peer::State::kGreeting;
        }));
    if (greeting >= kMostGreeting) {
      close(descriptor);
      continue;
    }
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    auto peer = std::make_unique<Peer>();
    peer->descriptor = descriptor;
    peer->connected_at = Now();
    peers_.push_back(std::move(peer));
  }
}

void MonitorListener::Receive(Peer& peer) {
  size_t taken = 0;
  char buffer[4096];
  while (peer.descriptor >= 0 && taken < kMostReadPerPass) {
    const ssize_t count = recv(peer.descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (count <= 0) {
      Drop(peer);  // the monitor has gone
      return;
    }
    taken += static_cast<size_t>(count);
    peer.reader.Feed(std::string_view(buffer, static_cast<size_t>(count)));
    if (peer.state == Peer::State::kGreeting) {
      if (std::optional<std::string> line = peer.reader.TakeLine()) Greet(peer, *line);
    }
    while (peer.state == Peer::State::kAttached) {
      std::optional<Message> message = peer.reader.TakeMessage();
      if (!message) break;
      Handle(peer, *message);
    }
    if (peer.reader.broken()) {
      Drop(peer);
      return;
    }
    // A monitor that is leaving, or only listing, has nothing more to say.
    if (peer.state == Peer::State::kLeaving) peer.reader = MessageReader();
  }
}

void MonitorListener::Greet(Peer& peer, const std::string& line) {
  const std::optional<MonitorGreeting> greeting = ParseMonitorGreeting(line);
  DoorGreeting answer;
  if (!greeting) {
    answer.accepted = false;
    answer.refusal = "that is not a monitor's greeting";
  } else if (greeting->version != kProtocolVersion) {
    answer.accepted = false;
    answer.refusal = VersionRefusal(greeting->version);
  } else if (greeting->purpose == Purpose::kAttach && attached() >= kMostMonitors) {
    answer.accepted = false;
    answer.refusal = "this call has " + std::to_string(kMostMonitors) + " monitors already";
  }
  const std::string reply = GreetingLine(answer);
  peer.queue.append(reply);
  if (!answer.accepted) {
    peer.state = Peer::State::kLeaving;
  } else if (greeting->purpose == Purpose::kList) {
    Send(peer, MessageType::kInfo, EncodeCallInfo(Info()));
    peer.state = Peer::State::kLeaving;
  } else {
    Send(peer, MessageType::kInfo, EncodeCallInfo(Info()));
    peer.state = Peer::State::kAttached;
    peer.number = ++last_number_;
    peer.can_run_shell = greeting->can_run_shell;
    peer.whole_screen_due = true;
    roles_changed_ = true;
    UpdateTypist();
  }
  Flush(peer);
}

void MonitorListener::Handle(Peer& peer, const Message& message) {
  switch (message.type) {
    case MessageType::kKeys:
      // Only the typing monitor's keys reach the door; the others only watch.
      if (peer.number != typist_number_) return;
      // Time first: bytes that come now cannot finish a sequence that has timed out,
      // and the wait for the rest of one starts now.
      PassKeyTime();
      decoder_.Feed(message.payload);
      SetKeyFlag(true);
      return;
    case MessageType::kShellEnded:
      if (peer.number == shell_peer_) ShellEnded();
      return;
    default:
      return;  // nothing else is a monitor's to send
  }
}

void MonitorListener::Send(Peer& peer, MessageType type, std::string_view payload) {
  if (peer.descriptor < 0) return;
  peer.queue += EncodeMessage(type, payload);
}

void MonitorListener::Flush(Peer& peer) {
  while (peer.descriptor >= 0 && peer.Queued() > 0) {
    const ssize_t sent = send(peer.descriptor, peer.queue.data() + peer.queue_start, peer.Queued(),
                              MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) {
      Drop(peer);
      return;
    }
    peer.queue_start += static_cast<size_t>(sent);
  }
  // What was sent is given back, so the queue's memory follows what waits.
  if (peer.Queued() == 0) {
    peer.queue.clear();
    peer.queue_start = 0;
    if (peer.queue.capacity() > kMostHeldBytes) peer.queue.shrink_to_fit();
  } else if (peer.queue_start > kMostQueuedBytes / 2) {
    peer.queue.erase(0, peer.queue_start);
    peer.queue_start = 0;
  }
  if (peer.state == Peer::State::kLeaving && peer.Queued() == 0) Drop(peer);
}

void MonitorListener::Drop(Peer& peer) {
  if (peer.descriptor >= 0) close(peer.descriptor);
  peer.descriptor = -1;
  const bool was_attached = peer.state == Peer::State::kAttached;
  peer.state = Peer::State::kGone;
  if (was_attached) {
    roles_changed_ = true;
    UpdateTypist();
  }
  if (peer.number != 0 && peer.number == shell_peer_) ShellEnded();
}

void MonitorListener::Sweep() {
  std::erase_if(peers_, [](const auto& peer) { return peer->state == Peer::State::kGone; });
  if (roles_changed_) AnnounceRoles();
}

void MonitorListener::UpdateTypist() {
  const Peer* typist = Typist();
  const int typist_number = typist != nullptr ? typist->number : 0;
  if (typist_number == typist_number_) return;
  // A new typist starts with no half-typed key of the last one's.
  decoder_ = platform::KeyDecoder();
  typist_number_ = typist_number;
  SetKeyFlag(false);
}

void MonitorListener::AnnounceRoles() {
  roles_changed_ = false;
  const int typist_number = typist_number_;
  const int count = attached();
  for (const std::unique_ptr<Peer>& peer : peers_) {
    if (peer->state != Peer::State::kAttached) continue;
    const Role role{peer->number == typist_number, peer->number, typist_number, count};
    Send(*peer, MessageType::kRole, EncodeRole(role));
    Flush(*peer);
  }
}

void MonitorListener::PresentTo(Peer& peer, int64_t now, int64_t& soonest, bool at_once) {
  if (peer.Queued() > kMostQueuedBytes) {
    peer.dropping = true;  // it has stopped reading: no frame until it catches up
    return;
  }
  if (peer.dropping) {
    if (peer.Queued() > 0) return;
    peer.dropping = false;
    peer.whole_screen_due = true;
  }
  if (!peer.whole_screen_due && screen_.version() == peer.shown_version) return;
  if (!at_once && !peer.pacer.Due(now)) {
    const int64_t due = now + peer.pacer.MillisecondsUntilDue(now);
    if (soonest < 0 || due < soonest) soonest = due;
    return;
  }
  const FrameKind kind = peer.whole_screen_due ? FrameKind::kWholeScreen : FrameKind::kChanges;
  const std::string frame = EncodeFrame(peer.copy, screen_, kind);
  peer.whole_screen_due = false;
  peer.shown_version = screen_.version();
  if (frame.empty()) return;
  Send(peer, MessageType::kFrame, frame);
  peer.pacer.Drawn(now);
  Flush(peer);
}

int MonitorListener::Frame() {
  if (listener_ < 0) return -1;
  const int64_t now = Now();
  int64_t soonest = -1;
  const auto note = [&soonest](int64_t at) {
    if (soonest < 0 || at < soonest) soonest = at;
  };
  if (listening_again_at_ > now) note(listening_again_at_);
  for (const std::unique_ptr<Peer>& peer : peers_) {
    if (peer->state == Peer::State::kGreeting || peer->state == Peer::State::kLeaving) {
      const int64_t deadline = peer->connected_at + kGreetingMilliseconds;
      if (now >= deadline) {
        Drop(*peer);  // it never said who it is, or never took its answer
      } else {
        note(deadline);
      }
    } else if (peer->state == Peer::State::kAttached) {
      PresentTo(*peer, now, soonest, false);
    }
  }
  Sweep();
  if (soonest < 0) return -1;
  return static_cast<int>(std::max<int64_t>(soonest - now, 0));
}

void MonitorListener::PassKeyTime() {
  const int64_t now = Now();
  decoder_.Elapse(static_cast<int>(std::min<int64_t>(now - keys_time_, 1000000)));
  keys_time_ = now;
}

std::optional<platform::LocalKey> MonitorListener::Keys::Peek() {
  owner_.PassKeyTime();
  // Looked at: what has arrived is the decoder's now, as a terminal's bytes once read.
  owner_.SetKeyFlag(false);
  return owner_.decoder_.Peek();
}

std::optional<platform::LocalKey> MonitorListener::Keys::Take() {
  Peek();
  return owner_.decoder_.Take();
}

void MonitorListener::SetKeyFlag(bool raised) {
  if (raised == key_flag_raised_) return;
  if (raised) {
    Raise(key_flag_);
  } else {
    Lower(key_flag_);
  }
  key_flag_raised_ = raised;
}

bool MonitorListener::MonitorShell::Available() const {
  const Peer* typist = owner_.Typist();
  return typist != nullptr && typist->can_run_shell && owner_.shell_peer_ == 0;
}

bool MonitorListener::MonitorShell::Start(const platform::LocalScreen& /*shown*/) {
  if (!Available()) return false;
  Peer& typist = *owner_.Typist();
  // The monitor shows the door's note before it hands its terminal to the shell: the
  // screen as it stands goes first, whatever the frame rate says.
  int64_t ignored = -1;
  owner_.PresentTo(typist, owner_.Now(), ignored, true);
  char directory[4096];
  const char* here = getcwd(directory, sizeof directory);
  owner_.Send(typist, MessageType::kShellStart, here != nullptr ? here : "");
  owner_.Flush(typist);
  if (typist.descriptor < 0) return false;
  Lower(owner_.shell_flag_);
  owner_.shell_peer_ = typist.number;
  return true;
}

void MonitorListener::MonitorShell::Stop() {
  if (owner_.shell_peer_ == 0) return;
  for (const std::unique_ptr<Peer>& peer : owner_.peers_) {
    if (peer->number != owner_.shell_peer_) continue;
    // The monitor hangs its shell up (and kills what does not go); the door goes on at once.
    owner_.Send(*peer, MessageType::kShellStop, {});
    owner_.Flush(*peer);
  }
  owner_.shell_peer_ = 0;
  Lower(owner_.shell_flag_);
}

void MonitorListener::ShellEnded() {
  shell_peer_ = 0;
  Raise(shell_flag_);
}

}  // namespace hgp::monitor
