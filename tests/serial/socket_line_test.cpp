// Sockets carrying the call: telnet:'s work done both ways, none of it on socket: or tcp:,
// and the connections tcp: cannot make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A client's negotiation, a terminal-type answer, escaped 255s and both Enter forms.
const std::string kClientWire =
    "\xff\xfb\x18\xff\xfd\x01"
    "ab\xff\xff"
    "c\r\0"
    "d\r\n"
    "\xff\xfa\x18\x00"
    "ANSI\xff\xf0"
    "e"s;
const std::string kDoorText = "price \xff, \x1b[1;37m\r\n"s;

TEST(TelnetLine, ConsumesTheClientsCommandsAndDoublesThe255sItSends) {
  testing::LineRig rig = testing::TelnetOverSocketPair();
  testing::WriteAll(rig.far_write, kClientWire);
  EXPECT_EQ(testing::ReadKeys(*rig.line, 8, 1s),
            "ab\xff"
            "c\rd\re"s);
  EXPECT_FALSE(rig.line->CharsWaiting());

  rig.line->Send(kDoorText);
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read), "price \xff\xff, \x1b[1;37m\r\n"s);
}

TEST(TelnetLine, ACommandSplitAcrossTwoPacketsIsStillConsumed) {
  testing::LineRig rig = testing::TelnetOverSocketPair();
  testing::WriteAll(rig.far_write, "a\xff"s);
  EXPECT_EQ(testing::ReadKeys(*rig.line, 1), "a");
  EXPECT_FALSE(rig.line->CharsWaiting());
  testing::WriteAll(rig.far_write,
                    "\xfb\x01"
                    "b\r"s);
  EXPECT_EQ(testing::ReadKeys(*rig.line, 2), "b\r");
  testing::WriteAll(rig.far_write, "\0c"s);
  EXPECT_EQ(testing::ReadKeys(*rig.line, 1), "c");
}

TEST(CleanSocketLines, PassEveryByteUnchangedBothWays) {
  for (auto make : {testing::SocketOverSocketPair, testing::TcpToLoopback}) {
    testing::LineRig rig = make();
    testing::WriteAll(rig.far_write, kClientWire);
    EXPECT_EQ(testing::ReadKeys(*rig.line, kClientWire.size()), kClientWire);
    rig.line->Send(kDoorText);
    EXPECT_EQ(testing::ReadBytes(rig.far_read, kDoorText.size()), kDoorText);
  }
}

// A loopback port that was free a moment ago: nothing listens on it.
int UnusedPort() {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

TEST(TcpLine, ARefusedConnectionIsAClearOpenError) {
  int port = UnusedPort();
  try {
    ConnectTcpLine("127.0.0.1", port);
    FAIL() << "connected to a port nobody listens on";
  } catch (const LineOpenError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("127.0.0.1:" + std::to_string(port)));
    EXPECT_THAT(error.what(), ::testing::HasSubstr("refused"));
  }
}

// A line that goes without Close still gives back what it holds: the connection the door
// made is closed, the board's own socket is left open for the board.
TEST(SocketLines, ALineThatGoesWithoutCloseClosesOnlyWhatTheDoorOpened) {
  testing::LineRig made = testing::TcpToLoopback();
  made.line.reset();
  char byte;
  EXPECT_EQ(read(made.far_read, &byte, 1), 0) << "the board sees the end of the connection";

  for (auto make : {testing::SocketOverSocketPair, testing::TelnetOverSocketPair}) {
    testing::LineRig borrowed = make();
    borrowed.line.reset();
    ASSERT_FALSE(borrowed.near_ends.empty());
    EXPECT_EQ(write(borrowed.near_ends.front(), "x", 1), 1) << "the board's socket is still open";
    EXPECT_EQ(testing::ReadBytes(borrowed.far_read, 1), "x");
  }
}

TEST(TcpLine, AHostNameIsLookedUpAndEachAddressTried) {
  addrinfo* found = nullptr;
  if (getaddrinfo("localhost", nullptr, nullptr, &found) != 0) {
    GTEST_SKIP() << "this machine has no name for localhost (no /etc/hosts?)";
  }
  freeaddrinfo(found);
  // localhost may name ::1 first; the listener is on 127.0.0.1 only.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::unique_ptr<LineDriver> line = ConnectTcpLine("localhost", ntohs(address.sin_port));
  int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  line->Send("hi");
  EXPECT_EQ(testing::ReadBytes(accepted, 2), "hi");
  // The door made this connection, so closing the line closes it: the board sees EOF.
  line->Close();
  EXPECT_EQ(testing::ReadUntilQuiet(accepted), "");
  char byte;
  EXPECT_EQ(read(accepted, &byte, 1), 0);
  close(accepted);
  close(listener);
}

}  // namespace
}  // namespace hgp::serial
