// A start without a drop file: the local call of a sysop at a terminal, or a refusal
// for a line that comes from anywhere else, where every caller would be the same
// "Unknown Name", share one mailbox and own each other's adverts.
#pragma once

#include <optional>
#include <string_view>

#include "serial/line_driver.hpp"

namespace hgp::startup {

// The one line a caller is sent when the door was started for them without a drop file.
inline constexpr std::string_view kNotSetUpText =
    "This door is not set up on this board yet: please tell the sysop.\r\n";

// Whether a start without a drop file is the local call: no line named (or
// --line=none), and standard input a terminal, the sysop's own.
bool LocalCallWithoutDropFile(const std::optional<serial::LineSpec>& explicit_line,
                              bool stdin_is_terminal);

// Sends `text` on `line`, waiting for it to go at most `timeout_ms`: a caller who does
// not read holds the door no longer than that.
void SendWithin(serial::LineDriver& line, std::string_view text, int timeout_ms);

}  // namespace hgp::startup
