// Kept apart from the command-line parser: it needs the line drivers' own parser.
#include "startup/line_option.hpp"

namespace hgp::startup {

ExplicitLineResult ExplicitLine(const std::optional<Setting>& line_setting) {
  if (!line_setting) return std::optional<serial::LineSpec>();
  std::optional<serial::LineSpec> line = serial::ParseLineSpec(line_setting->value);
  if (!line) {
    return LineOptionError{Spelled(*line_setting) +
                           " names no line: use stdio, socket:N, telnet:N, tcp:HOST:PORT,"
                           " serial:DEVICE or none"};
  }
  return line;
}

}  // namespace hgp::startup
