// Which line carries the call: the one the sysop names, else the one the drop file
// names (DOOR.SYS's COM0:STDIO and COM0:SOCKETn, DOOR32.SYS's comm type and handle),
// else standard input and output for any port above 0 (Linux boards write COM1: for
// their telnet and SSH callers and run the door on its stdin/stdout).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "serial/line_driver.hpp"
#include "startup/drop_file.hpp"

namespace hgp::startup {

struct LineChoice {
  serial::LineSpec line;
  // The port text the kit is started with: "0" only for a local call, since the kit
  // makes a call local when it sees "0".
  std::string port_text;
};

// The port number in a port text, read exactly as the kit reads it (so &H2 is port 2);
// 0, a local call, for a text that gives no port above 0.
long PortNumber(std::string_view port_text);

// `explicit_line` from --line or HGP_LINE; `named_by_drop_file` from DOOR.SYS line 1
// (COM0:STDIO, COM0:SOCKETn); `port_text` as the drop file gave it.
LineChoice ChooseLine(const std::optional<serial::LineSpec>& explicit_line,
                      const std::optional<serial::LineSpec>& named_by_drop_file,
                      std::string_view port_text);

// Why no line can be chosen, for the sysop: what the drop file said, and which --line
// to give instead.
struct LineChoiceError {
  std::string message;
};

// The line of a call read from `reading`. DOOR32.SYS: comm type 0 is a local call;
// 2 with a handle that is an open stream socket of this process is the caller's telnet
// connection (Synchronet's pass-through socket a clean one); 1 with a handle that is an
// open terminal is the caller's serial line. A handle that is none of these needs
// `explicit_line`, which always wins.
std::variant<LineChoice, LineChoiceError> ChooseCallLine(
    const std::optional<serial::LineSpec>& explicit_line, const DropFileReading& reading,
    serial::HandleProbe probe);

}  // namespace hgp::startup
