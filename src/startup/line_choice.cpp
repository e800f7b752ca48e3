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
  return {std::move(line), PortNumber(port_text) > 0 ? std::string(port_text) : std::string("1")};
}

}  // namespace

long PortNumber(std::string_view port_text) {
  return doorkit::KitPort(port_text);
}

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

}  // namespace hgp::startup
