// `haggleport --monitor`: the sysop's end of a monitor. It lists the running calls this
// user may watch, attaches to one and shows its local screen on this terminal as the
// console would, sends the sysop's keys to the call, and runs the sysop's shell here
// when the call asks for it (Alt-J). Ctrl-] leaves the call running.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "monitor/monitor_protocol.hpp"

namespace hgp::monitor {

// The key that leaves the call: Ctrl-] (GS), as telnet's escape.
inline constexpr char kDetachKey = 0x1D;

// A running call found by a listing.
struct FoundCall {
  std::string socket;
  uid_t owner = 0;  // whose door it is: the socket's owner, whom the door must be
  CallInfo info;
};

// Why there is no call to watch at a socket, for the sysop.
struct NoCall {
  std::string reason;
  bool nobody_listens = false;  // the socket is there and nothing listens on it
};

// Asks the call listening at `socket` what it is: the call, or why there is none. A
// socket of a door that has died is removed, and the reason says so.
std::variant<FoundCall, NoCall> AskCall(const std::string& socket);

// What a listing found: the calls this user may watch, and a note for each place it did
// not look in or socket it passed over or cleared away.
struct CallListing {
  std::vector<FoundCall> calls;
  std::vector<std::string> notes;
};
// Every call in `directories` this user may watch. A directory that is not private is
// not looked in; what a dead door left is removed.
CallListing FindCalls(const std::vector<std::string>& directories);

// The calls as the listing prints them, numbered from 1.
std::string ListingText(const std::vector<FoundCall>& calls);
// The calls `name` means: its number in the listing, a process id, the node's directory
// or the directory's last part, or the socket's path.
std::vector<size_t> CallsNamed(const std::vector<FoundCall>& calls, const std::string& name);

struct MonitorRequest {
  std::optional<std::string> socket;  // --monitor-socket: that call only
  std::string call;                   // the call named, empty for the only one
};
// The whole command: 0 when it listed, or attached and came back; 1 when it could not.
int RunMonitorCommand(const MonitorRequest& request, std::ostream& out, std::ostream& errors);

}  // namespace hgp::monitor
