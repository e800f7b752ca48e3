// The line the sysop named with --line or HGP_LINE, checked against the drivers' names.
#pragma once

#include <optional>
#include <string>

#include "serial/line_driver.hpp"
#include "startup/command_line.hpp"

namespace hgp::startup {

struct ExplicitLineResult {
  std::optional<serial::LineSpec> line;  // empty when none was named, or on error
  std::string error;                     // a sentence for stderr; empty when all is well
};

ExplicitLineResult ExplicitLine(const std::optional<Setting>& line_setting);

}  // namespace hgp::startup
