// Nested repeats of an AVATAR/0+ pattern, expanded ahead of feeding.
#include "doorkit/output/avatar_pattern.hpp"

#include <algorithm>

namespace hgp::doorkit {

namespace {

constexpr char kAvatarLeadIn = 22;
constexpr char kRepeatPattern = 25;

void ExpandInto(std::string_view pattern, std::string& out, size_t limit) {
  size_t index = 0;
  while (index < pattern.size() && out.size() < limit) {
    const bool starts_repeat = pattern[index] == kAvatarLeadIn && index + 2 < pattern.size() &&
                               pattern[index + 1] == kRepeatPattern;
    if (starts_repeat) {
      // Read as unsigned, or a length above 127 could become a huge size.
      const size_t length = static_cast<uint8_t>(pattern[index + 2]);
      // With 22, 25, 2, a, b, 3 at index 0, the count is at 5 and the output is ababab.
      const size_t count_at = index + 3 + length;
      if (count_at < pattern.size()) {
        std::string once;
        // The inner bytes are at least four fewer than this pattern, so the recursion ends.
        ExpandInto(pattern.substr(index + 3, length), once, limit);
        const size_t count = static_cast<uint8_t>(pattern[count_at]);
        for (size_t copy = 0; copy < count && !once.empty() && out.size() < limit; ++copy) {
          out.append(once, 0, std::min(once.size(), limit - out.size()));
        }
        index = count_at + 1;
        continue;
      }
    }
    // A repeat cut short also lands here: only its 22 is copied, and scanning resumes at the next
    // byte.
    out.push_back(pattern[index]);
    ++index;
  }
}

}  // namespace

std::string ExpandNestedRepeats(std::string_view pattern, size_t limit) {
  std::string out;
  ExpandInto(pattern, out, limit);
  return out;
}

}  // namespace hgp::doorkit
