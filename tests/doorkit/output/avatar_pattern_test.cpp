// Expansion of nested repeats inside an AVATAR/0+ pattern, before it is fed.
#include "doorkit/output/avatar_pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "doorkit/output/emulator_harness.hpp"

namespace hgp::doorkit::testing {
namespace {

// Checks how a repeat written as 22, 25, a length, that many bytes and a count is unrolled when it
// sits inside another pattern. The first two tests compare ExpandNestedRepeats directly with the
// expected bytes, including its size limit. The last feeds the same kind of nesting to a whole
// Terminal and reads the limit back from where the cursor stops.
TEST(ExpandNestedRepeats, RepeatsAndWhatStaysPlain) {
  struct Row {
    const char* name;
    std::string pattern;
    std::string expanded;
  };
  // The length counts bytes as written, not as expanded: in the nested row 6 covers 22, 25, 1,
  // 'x', 2, 'y', which gives "xxy", and the count of 3 then repeats that. Incomplete codes come
  // back unchanged.
  const Row rows[] = {
      {"plain bytes", "AB", "AB"},
      {"one nested repeat", Bytes({22, 25, 1, 'x', 2}), "xx"},
      {"text after a repeat", Bytes({22, 25, 1, 'x', 2, 'y'}), "xxy"},
      {"repeat inside a repeat", Bytes({22, 25, 6, 22, 25, 1, 'x', 2, 'y', 3}), "xxyxxyxxy"},
      {"count of zero", Bytes({22, 25, 1, 'x', 0, 'y'}), "y"},
      {"22 without 25", Bytes({22, 'A', 22}), Bytes({22, 'A', 22})},
      {"length byte missing", Bytes({'A', 22, 25}), Bytes({'A', 22, 25})},
      {"count byte missing", Bytes({22, 25, 2, 'x', 'y'}), Bytes({22, 25, 2, 'x', 'y'})},
      {"bytes missing", Bytes({22, 25, 5, 'x'}), Bytes({22, 25, 5, 'x'})},
      {"other codes stay as they are", Bytes({22, 1, 0x1F, 27, '['}),
       Bytes({22, 1, 0x1F, 27, '['})},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExpandNestedRepeats(row.pattern), row.expanded) << row.name;
  }
}

TEST(ExpandNestedRepeats, StopsGrowingAtTheLimit) {
  EXPECT_EQ(ExpandNestedRepeats(Bytes({22, 25, 1, 'x', 200}), 10), std::string(10, 'x'));
  // Five levels of 255 copies would be about 10^12 bytes.
  std::string pattern = "x";
  for (int level = 0; level < 5; ++level) {
    // Each level adds four bytes, so the pattern grows from 1 to 21 and its size still fits the
    // length byte.
    pattern = Bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + Bytes({255});
  }
  std::string expanded = ExpandNestedRepeats(pattern);
  EXPECT_EQ(expanded.size(), kLongestExpandedPattern);
  EXPECT_TRUE(std::all_of(expanded.begin(), expanded.end(), [](char c) { return c == 'x'; }));
}

TEST(ExpandNestedRepeats, TheEmulatorDrawsAHugeNestedPatternOnlyUpToTheLimit) {
  std::string pattern = "x";
  for (int level = 0; level < 5; ++level) {
    pattern = Bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + Bytes({255});
  }
  Terminal terminal;
  terminal.Feed(Bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + Bytes({1}) + "END");
  // 32767 characters: 409 full rows and 47 more, so "END" follows at column 48.
  EXPECT_EQ(terminal.screen().RowText(23).substr(44, 8), "xxxEND  ");
  EXPECT_EQ(terminal.emulator().row(), 23);
  // "END" fills columns 48 to 50, which leaves the cursor at 51.
  EXPECT_EQ(terminal.emulator().column(), 51);
  EXPECT_TRUE(terminal.OutsideUntouched());
}

}  // namespace
}  // namespace hgp::doorkit::testing
