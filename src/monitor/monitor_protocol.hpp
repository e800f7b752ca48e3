// The monitor protocol: what a running call and `haggleport --monitor` say to each other
// over the call's unix socket (MONITOR-PROTOCOL.md beside this file has the whole of it).
// A greeting line each way, then messages: frames of changed screen cells from the door,
// the sysop's key bytes from the monitor. Pure: bytes in, values out, no descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/local_screen.hpp"

namespace hgp::monitor {

// Raised whenever a message changes its form or its meaning: a door and a monitor of
// different versions refuse each other with a line saying so.
inline constexpr int kProtocolVersion = 1;

// The greeting lines' first word, and the longest line either side accepts.
inline constexpr std::string_view kGreetingWord = "HGPMON";
inline constexpr size_t kLongestGreeting = 256;

// What the monitor asks for in its greeting.
enum class Purpose { kList, kAttach };

struct MonitorGreeting {
  int version = kProtocolVersion;
  Purpose purpose = Purpose::kAttach;
  bool can_run_shell = false;  // the monitor has a terminal to run the sysop's shell on
};
struct DoorGreeting {
  int version = kProtocolVersion;
  bool accepted = true;
  std::string refusal;  // why, when not accepted
};

// Each greeting as one line ending in LF.
std::string GreetingLine(const MonitorGreeting& greeting);
std::string GreetingLine(const DoorGreeting& greeting);
// A greeting line without its LF; empty when it is not one.
std::optional<MonitorGreeting> ParseMonitorGreeting(std::string_view line);
std::optional<DoorGreeting> ParseDoorGreeting(std::string_view line);

// The door's answer to a monitor of another version.
std::string VersionRefusal(int monitor_version);

// The messages after the greetings: a type byte, the payload's length (two bytes, least
// significant first) and the payload.
enum class MessageType : uint8_t {
  // The door's.
  kInfo = 'I',        // the call: CallInfo
  kFrame = 'F',       // changed cells and the cursor
  kRole = 'R',        // who types: Role
  kShellStart = 'S',  // run the sysop's shell; the payload is the door's directory
  kShellStop = 'X',   // the call is ending: stop the shell now
  kBye = 'B',         // the call has ended; the payload says how
  // The monitor's.
  kKeys = 'K',        // bytes the sysop's terminal sent
  kShellEnded = 'E',  // the shell asked for has ended
};
inline constexpr size_t kHeaderBytes = 3;
// No message is longer: a whole screen's frame is about 4.1 KB.
inline constexpr size_t kLongestPayload = 8192;

struct Message {
  MessageType type;
  std::string payload;
  bool operator==(const Message&) const = default;
};
// Payloads past kLongestPayload are cut to it.
std::string EncodeMessage(MessageType type, std::string_view payload);

// Reads the bytes of a connection: the greeting line first, then messages, in whatever
// pieces they arrive. Holds at most one greeting line or one message beyond what has
// been taken.
class MessageReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The greeting line without its LF, once it has arrived whole.
  std::optional<std::string> TakeLine();
  std::optional<Message> TakeMessage();
  // The peer sent what no version of the protocol sends: a greeting line too long, a
  // message too long or of no known type.
  bool broken() const { return broken_; }
  size_t buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
  bool broken_ = false;
};

// The call as a listing shows it.
struct CallInfo {
  int32_t pid = 0;
  int32_t seconds_left = 0;     // as the call clock counts them
  int32_t seconds_running = 0;  // since the door started
  std::string node_directory;
  std::string caller_name;
  bool operator==(const CallInfo&) const = default;
};
std::string EncodeCallInfo(const CallInfo& info);
std::optional<CallInfo> DecodeCallInfo(std::string_view payload);

// Which monitor types: monitors are numbered from 1 in the order they attached.
struct Role {
  bool you_type = false;
  int your_number = 0;
  int typist_number = 0;  // 0 when none types
  int attached = 0;
  bool operator==(const Role&) const = default;
};
std::string EncodeRole(const Role& role);
std::optional<Role> DecodeRole(std::string_view payload);

// Whether a frame gives every cell or only those that changed.
enum class FrameKind { kChanges, kWholeScreen };

// The payload of the frame that brings `copy` (the monitor's screen as the door last
// told it) to `screen`, and `copy` brought along with it; empty when nothing changed.
// A whole-screen frame is never empty.
std::string EncodeFrame(platform::LocalScreen& copy, const platform::LocalScreen& screen,
                        FrameKind kind);
// Applies a frame to the monitor's screen. False, with the screen as far as it got, for
// a payload no door sends (a cell off the screen, a run cut short).
bool ApplyFrame(std::string_view payload, platform::LocalScreen& screen);

}  // namespace hgp::monitor
