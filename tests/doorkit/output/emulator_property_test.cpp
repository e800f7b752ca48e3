// Random byte streams, rich in the bytes the parser cares about: fed whole or cut into
// random pieces they must leave the same screen, cursor, attribute and parser state;
// the cursor never leaves the window and nothing outside it is written.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "doorkit/output/emulator.hpp"
#include "doorkit/output/emulator_harness.hpp"

namespace hgp::doorkit::testing {
namespace {

// The bytes that start, continue or end something, so random streams reach every state.
const std::string kInteresting = Bytes({27, 27, 27, '[', '[', ';', '?', 22, 22, 25, 25, 14, 12, 13,
                                        10, 9,  8,  0,   1,   2,   3,   4,  5,  6,  7,  11, 255}) +
                                 "0123456789HfABCDsuJKmnMF";

std::string RandomStream(std::mt19937& random) {
  std::uniform_int_distribution<int> length(1, 300);
  std::uniform_int_distribution<int> choice(0, 99);
  std::uniform_int_distribution<size_t> interesting(0, kInteresting.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> small(0, 12);
  std::string stream;
  const int size = length(random);
  for (int index = 0; index < size; ++index) {
    int pick = choice(random);
    if (pick < 55) {
      stream.push_back(kInteresting[interesting(random)]);
    } else if (pick < 70) {
      // Small numbers keep AVATAR counts and pattern lengths short enough to finish.
      stream.push_back(static_cast<char>(small(random)));
    } else {
      stream.push_back(static_cast<char>(any_byte(random)));
    }
  }
  return stream;
}

TerminalSetup RandomSetup(std::mt19937& random) {
  std::uniform_int_distribution<int> coin(0, 3);
  TerminalSetup setup;
  if (coin(random) == 0) setup.avatar = Avatar::kOff;
  if (coin(random) == 0) setup.adapter = Adapter::kMonochrome;
  if (coin(random) == 0) {
    std::uniform_int_distribution<int> column(1, 80), row(1, 23);
    int left = column(random), right = column(random), top = row(random), bottom = row(random);
    setup.window = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)};
  }
  return setup;
}

void ExpectSameState(const EmulatorState& a, const EmulatorState& b) {
  EXPECT_EQ(a.parser_state, b.parser_state);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.parameter_count, b.parameter_count);
  EXPECT_EQ(a.parameters, b.parameters);
  EXPECT_EQ(a.music_text, b.music_text);
  EXPECT_EQ(a.avatar_arguments_awaited, b.avatar_arguments_awaited);
  EXPECT_EQ(a.avatar_command, b.avatar_command);
  EXPECT_EQ(a.avatar_arguments, b.avatar_arguments);
  EXPECT_EQ(a.pattern, b.pattern);
  EXPECT_EQ(a.insert_mode, b.insert_mode);
  EXPECT_EQ(a.saved_row, b.saved_row);
  EXPECT_EQ(a.saved_column, b.saved_column);
}

TEST(LocalEmulatorProperty, WholeAndCutIntoPiecesLeaveTheSameScreen) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const TerminalSetup setup = RandomSetup(random);
    const std::string stream = RandomStream(random);

    Terminal whole(setup);
    whole.Feed(stream);

    Terminal pieces(setup);
    std::uniform_int_distribution<size_t> piece(0, 8);
    for (size_t at = 0; at < stream.size();) {
      size_t size = std::min(piece(random), stream.size() - at);
      pieces.Feed(std::string_view(stream).substr(at, size));
      at += size;
    }

    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(whole.Take() == pieces.Take());
    ExpectSameState(whole.emulator().state(), pieces.emulator().state());
    ASSERT_TRUE(whole.CursorInWindow());
    ASSERT_TRUE(whole.OutsideUntouched());
  }
}

}  // namespace
}  // namespace hgp::doorkit::testing
