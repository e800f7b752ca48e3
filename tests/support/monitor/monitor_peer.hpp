// A monitor played by a test: it connects to a call's socket, greets it, and reads the
// door's messages into a copy of the screen, or sends keys; or it stalls, never reading.
// Every read is bounded in time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_protocol.hpp"
#include "platform/pc/local_screen.hpp"

namespace hgp::testing {

class MonitorPeer {
 public:
  using Duration = std::chrono::milliseconds;

  // Connects to `socket`; throws std::runtime_error when it cannot.
  explicit MonitorPeer(const std::string& socket);
  ~MonitorPeer();
  MonitorPeer(const MonitorPeer&) = delete;
  MonitorPeer& operator=(const MonitorPeer&) = delete;

  // Sends a greeting line as it is given (with its LF).
  void SendLine(std::string_view line);
  void Greet(monitor::Purpose purpose, bool can_run_shell = false);
  // The door's greeting line, without its LF; empty when none came within `timeout`.
  std::optional<std::string> ReadLine(Duration timeout = Duration(5000));
  // The next message; empty when none came within `timeout` or the door closed.
  std::optional<monitor::Message> ReadMessage(Duration timeout = Duration(5000));
  // Reads messages until `done` holds for the screen copy, applying frames and noting
  // roles, shell starts and the bye; false when it did not within `timeout`.
  bool ReadUntil(const std::function<bool(const MonitorPeer&)>& done,
                 Duration timeout = Duration(5000));
  // Reads what has arrived already, without waiting.
  void ReadAvailable();
  // Reads until the door closes the connection; false when it did not within `timeout`.
  bool ReadToEnd(Duration timeout = Duration(5000));

  void SendKeys(std::string_view bytes);
  void Send(monitor::MessageType type, std::string_view payload = {});
  void Close();

  int descriptor() const { return descriptor_; }
  const platform::LocalScreen& screen() const { return screen_; }
  // What the door said so far.
  const std::vector<monitor::Message>& messages() const { return messages_; }
  std::optional<monitor::Role> role() const { return role_; }
  bool closed() const { return closed_; }
  int whole_frames() const { return whole_frames_; }
  // The bytes read so far, all of them.
  size_t bytes_read() const { return bytes_read_; }

 private:
  bool Fill(Duration timeout);
  void Note(const monitor::Message& message);

  int descriptor_ = -1;
  bool closed_ = false;
  size_t bytes_read_ = 0;
  monitor::MessageReader reader_;
  platform::LocalScreen screen_;
  std::vector<monitor::Message> messages_;
  std::optional<monitor::Role> role_;
  int whole_frames_ = 0;
};

// The socket a door listens on in `directory` (the only one there); empty when none
// appears within `timeout`.
std::string WaitForSocket(const std::string& directory, std::chrono::milliseconds timeout);

}  // namespace hgp::testing
