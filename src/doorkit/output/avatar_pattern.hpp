// The expansion of the nested repeats inside an AVATAR/0+ pattern (^V^Y), done before
// the pattern is fed to the emulator so that feeding it never has to nest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hgp::doorkit {

// Nested repeats may multiply one another; a pattern stops growing here, which is the
// longest text a 16-bit signed count holds.
inline constexpr size_t kLongestExpandedPattern = 32767;

// Replaces every nested repeat (22, 25, n, n bytes, c) by its n bytes written c times,
// expanding repeats inside those bytes too. A 22 not followed by 25, and a repeat whose
// length or count byte is missing, stay as they are. The result is cut at `limit` bytes.
std::string ExpandNestedRepeats(std::string_view pattern, size_t limit = kLongestExpandedPattern);

}  // namespace hgp::doorkit
