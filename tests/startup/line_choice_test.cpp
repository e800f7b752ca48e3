/*
 * Two tables drive ChooseLine and PortNumber, which between them settle what line carries a call
 * and what port text goes with it. A ChooseLine row gives an explicit line, a line named by the
 * drop file and the port text, then the kind, handle and port text expected back. Line and port
 * are checked together because they must agree: in these rows a call with a line ends with a port
 * above 0, and a local call ends with "0". The PortNumber table settles how the text itself is
 * read, junk and overlong runs of digits included.
 */
#include "startup/line_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hgp::startup {
namespace {

using Kind = serial::LineSpec::Kind;

// The defaults, -1 and an empty device, are what a kind without a handle or path carries, so
// Line(Kind::kStdio) matches the -1 in the table.
serial::LineSpec Line(Kind kind, int handle = -1, std::string device = {}) {
  serial::LineSpec spec;
  spec.kind = kind;
  spec.handle = handle;
  spec.device = std::move(device);
  return spec;
}

TEST(LineChoice, ExplicitLineThenDropFileLineThenThePort) {
  struct Case {
    std::string what;
    std::optional<serial::LineSpec> explicit_line;
    std::optional<serial::LineSpec> named_by_drop_file;
    std::string port_text;
    Kind kind;
    int handle;
    std::string port_after;
  };
  const Case cases[] = {
      {"port above 0: stdio", std::nullopt, std::nullopt, "1", Kind::kStdio, -1, "1"},
      {"COM4 is stdio too", std::nullopt, std::nullopt, "4", Kind::kStdio, -1, "4"},
      {"EZYDROP port 10", std::nullopt, std::nullopt, "10", Kind::kStdio, -1, "10"},
      {"port 0: local", std::nullopt, std::nullopt, "0", Kind::kNone, -1, "0"},
      {"no port digit: local", std::nullopt, std::nullopt, "", Kind::kNone, -1, "0"},
      // One reading of the port, the kit's: hexadecimal and a sign count here too.
      {"&H2 is port 2", std::nullopt, std::nullopt, "&H2", Kind::kStdio, -1, "&H2"},
      {"port -1: local", std::nullopt, std::nullopt, "-1", Kind::kNone, -1, "0"},
      {"the lowest port there is: local", std::nullopt, std::nullopt, "-2147483648", Kind::kNone,
       -1, "0"},
      {"explicit line on port -1 carries the call", Line(Kind::kSocket, 3), std::nullopt, "-1",
       Kind::kSocket, 3, "1"},
      {"COM0:STDIO", std::nullopt, Line(Kind::kStdio), "0", Kind::kStdio, -1, "1"},
      {"COM0:SOCKET7", std::nullopt, Line(Kind::kSocket, 7), "0", Kind::kSocket, 7, "1"},
      {"explicit wins over COM0:SOCKET", Line(Kind::kTelnet, 9), Line(Kind::kSocket, 7), "0",
       Kind::kTelnet, 9, "1"},
      {"explicit line on port 0 carries the call", Line(Kind::kSerial, -1, "/dev/ttyS1"),
       std::nullopt, "0", Kind::kSerial, -1, "1"},
      {"explicit line keeps a real port", Line(Kind::kSocket, 3), std::nullopt, "2", Kind::kSocket,
       3, "2"},
      {"explicit none makes a remote port local", Line(Kind::kNone), std::nullopt, "2", Kind::kNone,
       -1, "0"},
      {"explicit none over COM0:STDIO", Line(Kind::kNone), Line(Kind::kStdio), "0", Kind::kNone, -1,
       "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LineChoice choice = ChooseLine(c.explicit_line, c.named_by_drop_file, c.port_text);
    EXPECT_EQ(choice.line.kind, c.kind);
    EXPECT_EQ(choice.line.handle, c.handle);
    // Compared as text, not as a number: "&H2" has to come back as written. The text changes only
    // where it disagrees with the line, so a socket on port "-1" gives "1" and a local call on ""
    // gives "0".
    EXPECT_EQ(choice.port_text, c.port_after);
  }
  // The table has no column for the device, so the path of a serial line is checked here.
  EXPECT_EQ(ChooseLine(Line(Kind::kSerial, -1, "/dev/ttyS1"), std::nullopt, "0").line.device,
            "/dev/ttyS1");
}

TEST(LineChoice, PortNumberReadsThePortAsTheKitDoes) {
  // Reading stops at the first character that does not fit: "3x" is 3 and "2-" is 2. "&h1F" is 1 *
  // 16 + 15 = 31. Anything below zero comes back as 0, the local port.
  const std::pair<std::string, long> cases[] = {
      {"0", 0},  {"1", 1},   {"10", 10}, {" 2", 2},  {"3x", 3},          {"", 0},
      {"x", 0},  {":", 0},   {"  ", 0},  {"&H2", 2}, {"&h1F", 31},       {"-1", 0},
      {"-0", 0}, {" -7", 0}, {"- 3", 0}, {"2-", 2},  {"-2147483648", 0},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(PortNumber(text), number) << text;
  // A run of digits far too long for any number is still a port above 0, without overflow.
  EXPECT_GT(PortNumber(std::string(400, '9')), 0);
}

}  // namespace
}  // namespace hgp::startup
