// What the door asked of the kernel, counted from an strace log (`strace -f -qq -o`).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hgp::testing {

// The system calls in `trace` by name, with "" for all of them, from the door's exec of
// itself on (a wrapper's own calls come before it). With `stop_at`, counting ends with the
// first line that holds it, and a trace without such a line gives nothing.
std::optional<std::map<std::string, int>> CountSystemCalls(std::string_view trace,
                                                           std::string_view stop_at = {});

}  // namespace hgp::testing
