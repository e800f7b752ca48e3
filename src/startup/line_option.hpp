// The line the sysop named with --line or HGP_LINE, checked against the drivers' names.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "serial/line_driver.hpp"
#include "startup/command_line.hpp"

namespace hgp::startup {

// A --line or HGP_LINE that names no driver: a sentence for stderr.
struct LineOptionError {
  std::string message;
};

// The line named, or nothing when none was named.
using ExplicitLineResult = std::variant<std::optional<serial::LineSpec>, LineOptionError>;
ExplicitLineResult ExplicitLine(const std::optional<Setting>& line_setting);

}  // namespace hgp::startup
