/*
 * Checks how the door settles which line carries a call and which port text goes with it.
 * ChooseLine is given an explicit line, a line named by the drop file and the port text, and ranks
 * them in that order; ChooseCallLine starts from a whole drop file reading and may refuse with a
 * message instead. FakeHandles stands between the choice and the operating system, so the results
 * don't depend on what the test process has open. PortNumber is tested last, because the sign of
 * the port decides between a local and a remote call.
 */
#include "startup/line_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hgp::startup {
namespace {

using Kind = serial::LineSpec::Kind;

// The default handle of -1 is also what the tables expect for a line without a handle, so a row
// that names only a kind compares equal.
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
    // This field and the next have the same type and are filled by position: swapping them in a
    // row still compiles but tests the opposite precedence.
    std::optional<serial::LineSpec> explicit_line;
    std::optional<serial::LineSpec> named_by_drop_file;
    std::string port_text;
    Kind kind;
    int handle;
    // The port text has to agree with the line chosen. A call that is carried keeps a port above 0
    // as it was written ("&H2" stays "&H2"), while "0" or "-1" becomes "1"; a local call ends with
    // "0", even from "2" or an empty text.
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
    EXPECT_EQ(choice.port_text, c.port_after);
  }
  // The table has no device column, so a path lost on the way would pass there; it is checked
  // here.
  EXPECT_EQ(ChooseLine(Line(Kind::kSerial, -1, "/dev/ttyS1"), std::nullopt, "0").line.device,
            "/dev/ttyS1");
}

// A process whose handle 5 is a stream socket, 6 a datagram socket, 8 a terminal and 9 a
// file; nothing else is open.
serial::HandleKind FakeHandles(int handle) {
  switch (handle) {
    case 5:
      return serial::HandleKind::kStreamSocket;
    case 6:
      return serial::HandleKind::kOtherSocket;
    case 8:
      return serial::HandleKind::kTerminal;
    case 9:
      return serial::HandleKind::kOther;
    // Handles -1 and 1234 in the table below end here, as does the 3 of an explicit line, which is
    // nevertheless accepted: an explicit line isn't refused because its handle is closed.
    default:
      return serial::HandleKind::kNotOpen;
  }
}

TEST(LineChoice, Door32NamesTheLineByItsCommTypeAndAnOpenHandle) {
  struct Case {
    std::string what;
    int32_t comm_type, handle;
    // Decides between two kinds for the same numbers: comm type 2 on handle 5 gives kTelnet when
    // false and kSocket when true.
    bool synchronet;
    std::optional<serial::LineSpec> explicit_line;
    std::optional<Kind> kind;  // empty: refused
    // Read in two ways: with a kind it is the exact port text expected, without one a piece of the
    // refusal message.
    std::string port_or_refusal;
  };
  const Case cases[] = {
      {"telnet on an open stream socket", 2, 5, false, std::nullopt, Kind::kTelnet, "1"},
      {"Synchronet's pass-through socket is clean", 2, 5, true, std::nullopt, Kind::kSocket, "1"},
      {"comm type 0 is local", 0, 5, false, std::nullopt, Kind::kNone, "0"},
      {"a serial line on a terminal", 1, 8, false, std::nullopt, Kind::kSerial, "1"},
      {"ENiGMA's -1", 2, -1, false, std::nullopt, std::nullopt, "handle -1 is not open"},
      {"a handle from another system", 2, 1234, false, std::nullopt, std::nullopt,
       "handle 1234 is not open"},
      {"Mystic's own terminal", 2, 8, false, std::nullopt, std::nullopt,
       "handle 8 is a terminal, not a socket"},
      {"a datagram socket", 2, 6, false, std::nullopt, std::nullopt, "not a stream"},
      {"a file", 2, 9, false, std::nullopt, std::nullopt, "neither a socket nor a terminal"},
      {"serial on a socket", 1, 5, false, std::nullopt, std::nullopt, "handle 5 is a socket"},
      {"an unknown comm type", 3, 5, false, std::nullopt, std::nullopt, "comm type 3"},
      {"--line wins over -1", 2, -1, false, Line(Kind::kTcp), Kind::kTcp, "1"},
      {"--line wins over a good socket", 2, 5, false, Line(Kind::kStdio), Kind::kStdio, "1"},
      {"--line wins over a local call", 0, -1, false, Line(Kind::kSocket, 3), Kind::kSocket, "1"},
      {"--line=none makes it local", 2, 5, false, Line(Kind::kNone), Kind::kNone, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileReading reading;
    // Comm type 0 comes with port "0", so the row with an explicit socket over a local call also
    // shows the port being raised to "1".
    reading.caller.PortText = c.comm_type == 0 ? "0" : "1";
    reading.door32_line = Door32Line{c.comm_type, c.handle, c.synchronet};
    const auto chosen = ChooseCallLine(c.explicit_line, reading, FakeHandles);
    if (!c.kind) {
      // The assertion has to come before std::get, which throws when the variant holds the other
      // alternative.
      ASSERT_TRUE(std::holds_alternative<LineChoiceError>(chosen));
      const std::string& message = std::get<LineChoiceError>(chosen).message;
      EXPECT_NE(message.find(c.port_or_refusal), std::string::npos) << message;
      EXPECT_NE(message.find("--line=tcp:127.0.0.1:PORT"), std::string::npos) << message;
      EXPECT_NE(message.find("--line=stdio"), std::string::npos) << message;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<LineChoice>(chosen));
    const LineChoice& choice = std::get<LineChoice>(chosen);
    EXPECT_EQ(choice.line.kind, *c.kind);
    EXPECT_EQ(choice.port_text, c.port_or_refusal);
    // With an explicit line the handle is that line's own (3 where the drop file says -1), so the
    // drop file's number is compared only when it made the choice.
    if (!c.explicit_line && (*c.kind == Kind::kTelnet || *c.kind == Kind::kSocket)) {
      EXPECT_EQ(choice.line.handle, c.handle);
    }
    // The path is fixed because the table's one serial row uses handle 8; a serial row on another
    // handle would need its own expected path.
    if (*c.kind == Kind::kSerial) {
      EXPECT_EQ(choice.line.device, "/proc/self/fd/8");
    }
  }
}

// A drop file of another kind goes by its port, as ever.
TEST(LineChoice, OtherKindsGoByTheirPort) {
  // door32_line is left unset, which sends the choice to the port: "2" is above 0 and gives stdio.
  DropFileReading reading;
  reading.caller.PortText = "2";
  const auto chosen = ChooseCallLine(std::nullopt, reading, FakeHandles);
  ASSERT_TRUE(std::holds_alternative<LineChoice>(chosen));
  EXPECT_EQ(std::get<LineChoice>(chosen).line.kind, Kind::kStdio);
}

TEST(LineChoice, PortNumberReadsThePortAsTheKitDoes) {
  // Reading stops at the first character that doesn't fit, so "3x" is 3 and "2-" is 2; "&h1F" is 1
  // * 16 + 15 = 31. Negative ports come out as 0, including -2147483648, which has no positive
  // counterpart in 32 bits.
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
