// A caller's line with its far end in the test's hands: the door's driver on one side,
// descriptors on the other to type into, read from and hang up.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/line_driver.hpp"

namespace hgp::testing {

using namespace std::chrono_literals;

struct LineRig {
  LineRig() = default;
  LineRig(LineRig&&) = default;
  LineRig& operator=(LineRig&&) = default;
  ~LineRig();

  // Closes every far-end descriptor: the caller is gone.
  void HangUp();

  std::unique_ptr<serial::LineDriver> line;
  int far_read = -1;           // the door's bytes arrive here
  int far_write = -1;          // the caller's bytes go in here
  std::vector<int> far_ends;   // closed by HangUp
  std::vector<int> near_ends;  // the driver's side, closed after the driver
  std::string slave_path;      // for the lines on a pseudo-terminal
};

// Each kind of line against its far end.
LineRig StdioOverPipes();
LineRig StdioOverPty();  // a pseudo-terminal as a board leaves it: cooked
LineRig SocketOverSocketPair();
LineRig TelnetOverSocketPair();
LineRig TcpToLoopback();
LineRig SerialOverPty();

void WriteAll(int descriptor, std::string_view bytes);
// Reads until `count` bytes have come or `timeout` has passed.
std::string ReadBytes(int descriptor, size_t count, std::chrono::milliseconds timeout = 3s);
// Reads whatever comes until the descriptor has been quiet for `quiet`.
std::string ReadUntilQuiet(int descriptor, std::chrono::milliseconds quiet = 200ms);
// Keys from the line, waiting on its descriptor as the door does, until `count` have come.
std::string ReadKeys(serial::LineDriver& line, size_t count,
                     std::chrono::milliseconds timeout = 3s);
// Sends `bytes` and goes on sending, waiting on the line's output descriptor as the door
// does, until the line has taken them all or `timeout` has passed; true when it has.
bool SendWhole(serial::LineDriver& line, std::string_view bytes,
               std::chrono::milliseconds timeout = 10s);
// How long until the line reports the carrier lost, polling once a tick as the door does;
// empty when it did not within `limit`.
std::optional<std::chrono::milliseconds> TimeUntilCarrierLost(serial::LineDriver& line,
                                                              std::chrono::milliseconds limit = 3s);
// How long a wait on the line's descriptors, as the door's idle wait watches them (its
// input, and the descriptor whose hang-up means the caller is gone), sleeps once
// `hang_up` has run on another thread; empty when it still sleeps after `limit`.
std::optional<std::chrono::milliseconds> TimeUntilAWaitWakes(serial::LineDriver& line,
                                                             const std::function<void()>& hang_up,
                                                             std::chrono::milliseconds limit = 3s);
// The bytes 'a' to 'z' over and over: no byte any line treats specially.
std::string Pattern(size_t size);

}  // namespace hgp::testing
