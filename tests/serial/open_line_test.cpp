// Opening the line a board names: the handles it passes must be connected stream sockets,
// and every line that cannot be opened says which and why.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

LineSpec Parsed(const std::string& text) {
  std::optional<LineSpec> spec = ParseLineSpec(text);
  EXPECT_TRUE(spec.has_value()) << text;
  return spec.value_or(LineSpec{});
}

TEST(OpenLine, RefusesHandlesThatAreNoConnectedStreamSocket) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  int datagram = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(datagram, 0);
  int closed = open("/dev/null", O_RDONLY);
  close(closed);
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"socket:" + std::to_string(closed),
       "socket:" + std::to_string(closed) + ": handle " + std::to_string(closed) + " is not open"},
      {"telnet:" + std::to_string(pipe_ends[0]), "is not a socket"},
      {"socket:" + std::to_string(datagram), "is not a stream socket"},
      {"serial:/nonexistent/ttyUSB7", "/nonexistent/ttyUSB7"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    try {
      OpenLine(Parsed(row.text), LineOptions{});
      ADD_FAILURE() << "opened";
    } catch (const LineOpenError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr(row.reason));
    }
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  close(datagram);
}

// What a drop file's handle turns out to be in this process, before the door trusts it.
TEST(OpenLine, KindOfHandleSaysWhatADescriptorIs) {
  int stream[2], pipe_ends[2], terminal = -1, terminal_device = -1;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(openpty(&terminal, &terminal_device, nullptr, nullptr, nullptr), 0);
  const int datagram = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(datagram, 0);
  const int closed = open("/dev/null", O_RDONLY);
  close(closed);
  const std::pair<int, HandleKind> cases[] = {
      {stream[1], HandleKind::kStreamSocket},   {datagram, HandleKind::kOtherSocket},
      {terminal_device, HandleKind::kTerminal}, {pipe_ends[0], HandleKind::kOther},
      {closed, HandleKind::kNotOpen},           {-1, HandleKind::kNotOpen},
  };
  for (const auto& [handle, kind] : cases) EXPECT_EQ(KindOfHandle(handle), kind) << handle;
  for (int descriptor :
       {stream[0], stream[1], pipe_ends[0], pipe_ends[1], terminal, terminal_device, datagram}) {
    close(descriptor);
  }
}

TEST(OpenLine, OpensTheBoardsSocketAsCleanOrTelnetAndLeavesItOpen) {
  const struct {
    const char* kind;
    std::string wire;  // what the door's 255 becomes
  } cases[] = {{"socket:", "\xff"}, {"telnet:", "\xff\xff"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.kind);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::unique_ptr<LineDriver> line =
        OpenLine(Parsed(row.kind + std::to_string(pair[0])), LineOptions{});
    line->Send("\xff");
    EXPECT_EQ(testing::ReadUntilQuiet(pair[1]), row.wire);
    line->Close();
    // The handle is the board's: still open once the door has closed its line.
    EXPECT_NE(fcntl(pair[0], F_GETFD), -1);
    close(pair[0]);
    close(pair[1]);
  }
}

}  // namespace
}  // namespace hgp::serial
