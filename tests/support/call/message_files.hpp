// Message files for tests, as the door's writer leaves them in MESSAGES: thirteen lines,
// each ended by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hgp::testing {

// The sender's number, the sender, the subject, then `lines` made up to ten with empty ones.
std::string MessageFile(std::string_view sender_number, std::string_view sender,
                        std::string_view subject, std::vector<std::string> lines);

}  // namespace hgp::testing
