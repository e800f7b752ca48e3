// What a telnet client sends and the keys the door gets from it, each case fed whole,
// split at every byte, and a byte at a time.
#include "serial/telnet_filter.hpp"

#include <gtest/gtest.h>

namespace hgp::serial {
namespace {

using namespace std::string_literals;

struct FilterCase {
  const char* name;
  std::string wire;
  std::string keys;
};

// One case a row, its bytes as the wire has them.
// clang-format off
const FilterCase kCases[] = {
    {"plain text passes", "Hello 123", "Hello 123"},
    {"IAC IAC is one 255", "a\xff\xff" "b"s, "a\xff" "b"s},
    {"WILL, WONT, DO, DONT and their option vanish",
     "x\xff\xfb\x01" "y\xff\xfc\x03z\xff\xfd\x18w\xff\xfe\x1fq"s, "xyzwq"},
    {"an option byte of 255 is still the option", "a\xff\xfb\xff" "b"s, "ab"},
    {"one-byte commands vanish", "a\xff\xf1" "b\xff\xf9" "c\xff\xf2" "d\xff\xf6" "e"s, "abcde"},
    {"a subnegotiation is skipped to IAC SE", "A\xff\xfa\x18\x00" "ANSI\xff\xf0" "B"s, "AB"},
    {"IAC IAC inside a subnegotiation does not end it",
     "A\xff\xfa\x1f\xff\xff\x00\x50\xff\xf0" "B"s, "AB"},
    {"a subnegotiation never closed ends at the next command",
     "A\xff\xfa\x18" "junk\xff\xfb\x01" "B"s, "AB"},
    {"CR NUL is one CR", "a\r\0b"s, "a\rb"},
    {"CR LF is one CR", "a\r\nb", "a\rb"},
    {"CR then another byte keeps both", "a\rb", "a\rb"},
    {"CR CR LF is two CRs", "\r\r\n", "\r\r"},
    {"a lone LF and a lone NUL pass", "a\nb\0c"s, "a\nb\0c"s},
    {"CR then a command: the command still vanishes", "\r\xff\xf1" "x"s, "\rx"},
    {"a stray SE vanishes", "a\xff\xf0" "b"s, "ab"},
};
// clang-format on

std::string FeedPieces(const std::vector<std::string>& pieces) {
  TelnetFilter filter;
  std::string keys;
  for (const std::string& piece : pieces) filter.Feed(piece, keys);
  return keys;
}

TEST(TelnetFilter, ConsumesCommandsAndPairsWholeAndInPieces) {
  for (const FilterCase& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FeedPieces({row.wire}), row.keys);
    for (size_t split = 1; split < row.wire.size(); ++split) {
      EXPECT_EQ(FeedPieces({row.wire.substr(0, split), row.wire.substr(split)}), row.keys)
          << "split at byte " << split;
    }
    std::vector<std::string> bytes;
    for (char byte : row.wire) bytes.emplace_back(1, byte);
    EXPECT_EQ(FeedPieces(bytes), row.keys) << "a byte at a time";
  }
}

TEST(TelnetFilter, KeysAfterACommandAreNotLost) {
  // The filter keeps no state from one command into the text after it.
  TelnetFilter filter;
  std::string keys;
  filter.Feed("\xff\xfd\x01"s, keys);
  filter.Feed("\xff\xfa\x18\x01\xff\xf0"s, keys);
  EXPECT_EQ(keys, "");
  filter.Feed("menu\r\0"s, keys);
  EXPECT_EQ(keys, "menu\r");
}

TEST(TelnetFilter, OutgoingDoublesEvery255AndNothingElse) {
  // One case a row, its bytes as the wire has them.
  // clang-format off
  const struct {
    std::string bytes;
    std::string wire;
  } cases[] = {
      {"", ""},
      {"plain \r\n\0text"s, "plain \r\n\0text"s},
      {"\xff"s, "\xff\xff"s},
      {"a\xff\xff" "b\xfe"s, "a\xff\xff\xff\xff" "b\xfe"s},
  };
  // clang-format on
  for (const auto& row : cases) EXPECT_EQ(TelnetFilter::EscapeOutgoing(row.bytes), row.wire);
}

}  // namespace
}  // namespace hgp::serial
