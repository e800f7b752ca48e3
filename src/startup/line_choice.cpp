// The choice of the caller's line from the options and the drop file.
#include "startup/line_choice.hpp"

#include "doorkit/control/door_kit.hpp"

namespace hgp::startup {

namespace {

using Kind = serial::LineSpec::Kind;

serial::LineSpec LineOfKind(Kind kind) {
  serial::LineSpec spec;
  spec.kind = kind;
  return spec;
}

// A line carries the call although the drop file said port 0: the kit must not make
// the call local, so it is given port 1.
LineChoice Carried(serial::LineSpec line, std::string_view port_text) {
  // A port above 0 keeps its text as written, so "&H2" stays "&H2" and is not turned into "2".
  return {std::move(line), PortNumber(port_text) > 0 ? std::string(port_text) : std::string("1")};
}

}  // namespace

long PortNumber(std::string_view port_text) {
  return doorkit::KitPort(port_text);
}

// The first source that names a line wins: the sysop's option, then the drop file, then the port
// number. With neither line named, port text "2" gives standard input and output with "2", and
// port 0 gives no line and "0".
LineChoice ChooseLine(const std::optional<serial::LineSpec>& explicit_line,
                      const std::optional<serial::LineSpec>& named_by_drop_file,
                      std::string_view port_text) {
  if (explicit_line) {
    // --line=none makes the call local whatever port the drop file gave.
    if (explicit_line->kind == Kind::kNone) return {*explicit_line, "0"};
    return Carried(*explicit_line, port_text);
  }
  if (named_by_drop_file) return Carried(*named_by_drop_file, port_text);
  if (PortNumber(port_text) > 0) return {LineOfKind(Kind::kStdio), std::string(port_text)};
  return {LineOfKind(Kind::kNone), "0"};
}

namespace {

// Supplies the words after "but" in RefusedHandle. The last return serves a value outside the
// enumeration.
std::string WhatTheHandleIs(int32_t handle, serial::HandleKind kind) {
  const std::string name = "handle " + std::to_string(handle);
  switch (kind) {
    case serial::HandleKind::kNotOpen:
      return name + " is not open in the door";
    case serial::HandleKind::kStreamSocket:
      return name + " is a socket";
    case serial::HandleKind::kOtherSocket:
      return name + " is a socket but not a stream";
    case serial::HandleKind::kTerminal:
      return name + " is a terminal, not a socket";
    case serial::HandleKind::kOther:
      return name + " is neither a socket nor a terminal";
  }
  return name;
}

constexpr std::string_view kGiveALine =
    ": give the caller's line with --line (--line=tcp:127.0.0.1:PORT for a board that "
    "listens for the door, as ENiGMA's socket mode does with {srvPort}; --line=stdio for "
    "a board that runs the door on its standard input and output, as Mystic does)";

// The handle is not what the comm type says it should be.
LineChoiceError RefusedHandle(std::string_view line, int32_t handle, serial::HandleKind kind) {
  // A serial line on handle 7 that proves to be a socket reads "DOOR32.SYS gives the caller's
  // serial line as handle 7, but handle 7 is a socket", followed by the advice, whose text brings
  // its own colon.
  return LineChoiceError{"DOOR32.SYS gives " + std::string(line) + " as handle " +
                         std::to_string(handle) + ", but " + WhatTheHandleIs(handle, kind) +
                         std::string(kGiveALine)};
}

// The handle is probed before a line is built on it, and a mismatch is an error instead of a guess
// at another line. A local call ignores the handle. The port text is "1" for any remote call,
// because main opens a line only when the text is not "0".
std::variant<LineChoice, LineChoiceError> LineOfDoor32(const Door32Line& door32,
                                                       serial::HandleProbe probe) {
  switch (door32.comm_type) {
    case 0:
      return LineChoice{LineOfKind(Kind::kNone), "0"};
    case 1: {
      const serial::HandleKind kind = probe(door32.handle);
      if (kind != serial::HandleKind::kTerminal) {
        return RefusedHandle("the caller's serial line", door32.handle, kind);
      }
      // The same terminal opened again: the board's own descriptor keeps its settings.
      serial::LineSpec spec = LineOfKind(Kind::kSerial);
      // Handle 5 gives /proc/self/fd/5. "self" is whichever process opens the path, so the door
      // itself has to open it.
      spec.device = "/proc/self/fd/" + std::to_string(door32.handle);
      return LineChoice{spec, "1"};
    }
    case 2: {
      const serial::HandleKind kind = probe(door32.handle);
      if (kind != serial::HandleKind::kStreamSocket) {
        return RefusedHandle("the caller's telnet connection", door32.handle, kind);
      }
      // Both kinds use the same handle; they differ in who does the telnet work, which must not be
      // done twice.
      serial::LineSpec spec =
          LineOfKind(door32.telnet_done_by_board ? Kind::kSocket : Kind::kTelnet);
      spec.handle = door32.handle;
      return LineChoice{spec, "1"};
    }
    // Negative and saturated numbers end here too, since the comm type is kept as it was read.
    default:
      return LineChoiceError{"DOOR32.SYS gives comm type " + std::to_string(door32.comm_type) +
                             ", none of 0 (local), 1 (serial) and 2 (telnet)" +
                             std::string(kGiveALine)};
  }
}

}  // namespace

std::variant<LineChoice, LineChoiceError> ChooseCallLine(
    const std::optional<serial::LineSpec>& explicit_line, const DropFileReading& reading,
    serial::HandleProbe probe) {
  // An explicit line is settled before any probe, so a bad handle in DOOR32.SYS cannot stop a call
  // whose line the sysop named. Without one, DOOR32.SYS's line decides alone, and the record's
  // port text is not consulted.
  if (explicit_line || !reading.door32_line) {
    return ChooseLine(explicit_line, reading.named_line, reading.caller.PortText);
  }
  return LineOfDoor32(*reading.door32_line, probe);
}

}  // namespace hgp::startup
