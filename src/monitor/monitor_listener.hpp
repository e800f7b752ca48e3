// The call's side of the sysop's monitors: the unix socket every call listens on, and
// the monitors attached to it (`haggleport --monitor` on any terminal). To the door it
// is three things beside the console, none of which it knows for a monitor: a companion
// of the clock's waits that sends frames of the local screen, a keyboard (the typing
// monitor's keys, through the console's own decoder) and a shell (run by that monitor
// in its own terminal). A monitor never slows the call: its socket is never waited on,
// and what it has not read is bounded; past that its frames are dropped, and a whole
// screen follows once it has caught up.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/frame_pacer.hpp"
#include "monitor/monitor_paths.hpp"
#include "monitor/monitor_protocol.hpp"
#include "platform/os/key_decoder.hpp"
#include "platform/os/linux_clock.hpp"
#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/pc/shell.hpp"

namespace hgp::monitor {

class MonitorListener final : public platform::SleepCompanion {
 public:
  // Monitors attached to one call at once; more are refused with a line saying so.
  static constexpr int kMostMonitors = 8;
  // Connections still greeting at once, and how long one may take to greet.
  static constexpr int kMostGreeting = 8;
  static constexpr int kGreetingMilliseconds = 5000;
  // What may wait unread for one monitor before its frames are dropped. One frame and
  // a few small messages may go past it, so a monitor never holds more than
  // kMostHeldBytes of the door's memory for its output.
  static constexpr size_t kMostQueuedBytes = 32 * 1024;
  static constexpr size_t kMostHeldBytes = kMostQueuedBytes + kHeaderBytes + kLongestPayload + 1024;

  struct Options {
    SocketSetting setting;
    std::string node_directory;  // the drop file's directory
    // Fills in what the listing shows of the call: the caller's name and the time left.
    std::function<void(CallInfo&)> describe;
    // A note for the sysop's log (a monitor refused).
    std::function<void(const std::string&)> tell;
    // Milliseconds on a steady clock; CLOCK_MONOTONIC by default.
    std::function<int64_t()> milliseconds;
  };

  // Listens where the setting says; null when it says none. Throws std::runtime_error,
  // with the reason, when it cannot: a directory that is not private, a path in use.
  static std::unique_ptr<MonitorListener> Open(const platform::LocalScreen& screen,
                                               Options options);
  ~MonitorListener() override;
  MonitorListener(const MonitorListener&) = delete;
  MonitorListener& operator=(const MonitorListener&) = delete;

  const std::string& path() const { return path_; }
  platform::LocalKeyboard& keyboard() { return keyboard_; }
  platform::Shell& shell() { return shell_; }

  // Tells every monitor that the call has ended and how, lets them go and removes the
  // socket. Twice is harmless.
  void Close(std::string_view how);

  int Frame() override;
  void AddSources(std::vector<pollfd>& watched) override;
  void Serve(std::span<const pollfd> ready) override;

  int attached() const;
  // Bytes waiting for monitors that have not read them, all monitors together.
  size_t QueuedBytes() const;

 private:
  struct Peer;

  class Keys final : public platform::LocalKeyboard {
   public:
    explicit Keys(MonitorListener& owner) : owner_(owner) {}
    std::optional<platform::LocalKey> Peek() override;
    std::optional<platform::LocalKey> Take() override;
    int WaitDescriptor() const override { return owner_.key_flag_; }
    bool KeyUnfinished() const override { return owner_.decoder_.Pending(); }

   private:
    MonitorListener& owner_;
  };

  class MonitorShell final : public platform::Shell {
   public:
    explicit MonitorShell(MonitorListener& owner) : owner_(owner) {}
    bool Available() const override;
    bool Start(const platform::LocalScreen& shown) override;
    int WaitDescriptor() const override { return owner_.shell_flag_; }
    bool Running() override { return owner_.shell_peer_ != 0; }
    void Stop() override;

   private:
    MonitorListener& owner_;
  };

  MonitorListener(const platform::LocalScreen& screen, Options options, int listener,
                  std::string path);

  void Accept();
  void Receive(Peer& peer);
  void Greet(Peer& peer, const std::string& line);
  void Handle(Peer& peer, const Message& message);
  void Send(Peer& peer, MessageType type, std::string_view payload);
  void Flush(Peer& peer);
  void Drop(Peer& peer);
  // Removes the peers that were let go, and tells the rest who types now.
  void Sweep();
  void PresentTo(Peer& peer, int64_t now, int64_t& soonest, bool at_once);
  Peer* Typist() const;
  // Notes which monitor types now, after one came or went.
  void UpdateTypist();
  void AnnounceRoles();
  // The keyboard's descriptor: readable from when keys arrive until they are looked at,
  // as a terminal's is until its bytes are read.
  void SetKeyFlag(bool raised);
  // Tells the key decoder the time that has passed since it last heard.
  void PassKeyTime();
  void ShellEnded();
  CallInfo Info() const;
  int64_t Now() const { return options_.milliseconds(); }

  const platform::LocalScreen& screen_;
  Options options_;
  int listener_;
  std::string path_;
  int64_t started_at_ = 0;
  int64_t listening_again_at_ = 0;  // after the door ran out of descriptors
  std::vector<std::unique_ptr<Peer>> peers_;
  int last_number_ = 0;
  int typist_number_ = 0;
  bool roles_changed_ = false;
  platform::KeyDecoder decoder_;
  int64_t keys_time_ = 0;
  int key_flag_ = -1;  // an eventfd, readable while a key waits
  bool key_flag_raised_ = false;
  int shell_flag_ = -1;  // an eventfd, readable once a shell asked for has ended
  int shell_peer_ = 0;   // the number of the monitor running the shell; 0 for none
  int64_t refusals_told_at_ = -1;
  int refusals_untold_ = 0;
  Keys keyboard_{*this};
  MonitorShell shell_{*this};
};

}  // namespace hgp::monitor
