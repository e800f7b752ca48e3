// Calls of the real program as boards start it with DOOR32.SYS, DORINFO1.DEF and CHAIN.TXT:
// the caller's line as the drop file gives it (the socket a board leaves open for the
// door, or the port it listens on), and the caller's name, alias and minutes as the
// files give them: the name in the registry, the alias on a posted advert, the minutes
// on the sysop's status row.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_view_literals;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using testing::Steps;
using testing::TempDirectory;

// Telnet the way a client sends it mid-call: its window size, a WILL and a DO.
constexpr std::string_view kClientNegotiation =
    "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\xff\xfd\x03"sv;

class BoardDropFiles : public ::testing::Test {
 protected:
  BoardDropFiles() {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
    home_.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
    fs::create_directories(node_.path());
  }
  // The door for a drop file written into the node directory, the sysop's console on a
  // pseudo-terminal of its own so that its status row can be read.
  DoorStart Door(const std::string& name, const std::string& contents,
                 std::vector<std::string> options = {}) {
    node_.Write(name, contents);
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.directory = node_.str();
    start.console = testing::ConsoleKind::kDevice;
    start.arguments = std::move(options);
    start.arguments.push_back("--home=" + home_.str());
    start.arguments.push_back(node_.str() + "/" + name);
    return start;
  }
  // From the mail scan at log-on to the menu, an advert posted into area 1, and out by Q.
  // Returns the status row of the sysop's console as the menu left it.
  static std::string PostAndLeave(DoorProcess& door) {
    Steps(door, {{"Press [ENTER] To Continue: ", "\r"}});
    EXPECT_TRUE(door.ReadUntil("1.41.")) << door.received();
    EXPECT_TRUE(door.ConsoleReadUntil(" min.")) << door.console_received();
    testing::CallerTerminal console;
    console.Feed(door.console_received());
    Steps(door, {{"", "a"},
                 {"Select Area: ", "1\r"},
                 {"Name Of Item...: ", "Lamp\r"},
                 {"Price Of Item..: ", "$5\r"},
                 {"Line 01/10: ", "Brass.\r"},
                 {"Line 02/10: ", "\r"}});
    EXPECT_TRUE(door.ReadUntil("Advert Saved!")) << door.received();
    testing::LeaveByQ(door);
    return console.Row(25);
  }
  // The poster's alias on line 3 of the advert, as the store writes it (in capitals).
  std::string AdvertAlias() const {
    const std::string advert = home_.Read("ADDS/_001_001.ADD");
    size_t start = 0;
    for (int line = 0; line < 2; ++line) start = advert.find("\r\n", start) + 2;
    return advert.substr(start, advert.find("\r\n", start) - start);
  }

  TempDirectory home_;
  TempDirectory node_;
};

TEST_F(BoardDropFiles, Door32OnTheBoardsSocketRunsTheCallTelnetIncludedAndLeavesTheSocketOpen) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int board = ends[1];  // the board's own copy of the socket it hands the door
  DoorStart start = Door("door32.sys", "2\r\n" + std::to_string(board) +
                                           "\r\n38400\r\nHaggle Test BBS\r\n1\r\nJane Doe\r\n"
                                           "jane\r\n100\r\n45\r\n1\r\n1\r\n");
  start.line = testing::LineKind::kGiven;
  start.caller_end = ends[0];
  start.door_end = board;
  DoorProcess door = DoorProcess::Start(start);

  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
  door.Send(kClientNegotiation);
  door.Send("\r\0"sv);  // Enter as a telnet client sends it
  const std::string status = PostAndLeave(door);
  EXPECT_EQ(door.received().find('\xff'), std::string::npos)
      << "the client's telnet came back as typed text";
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Jane Doe\r\n1\r\n");
  EXPECT_EQ(AdvertAlias(), "JANE");
  EXPECT_THAT(status, HasSubstr("45 min."));

  // The socket is the board's again, open both ways: nothing was shut down or closed.
  EXPECT_FALSE(door.line_closed());
  ASSERT_EQ(write(board, "back at the board", 17), 17);
  EXPECT_TRUE(door.ReadUntil("back at the board", 2s));
  door.Send("k");
  pollfd ready{board, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);
  char key = 0;
  EXPECT_EQ(read(board, &key, 1), 1);
  EXPECT_EQ(key, 'k');
  close(board);
}

TEST_F(BoardDropFiles, Door32MinusOneTakesTheLineFromTcpOption) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string option = "--line=tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // The DOOR32.SYS of ENiGMA's socket mode, as its own writer makes it.
  DoorStart start = Door("door32.sys",
                         testing::ReadFileBytes(fs::path(HGP_CORPUS_DIR) / "dropfiles" /
                                                "enigma_generated_door32.sys"),
                         {option});
  start.line = testing::LineKind::kNone;
  DoorProcess door = DoorProcess::Start(start);
  pollfd ready{listener, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1) << door.ErrorOutput();
  door.AdoptLine(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  close(listener);
  Steps(door, {{"Enter: ", "\r"}});
  const std::string status = PostAndLeave(door);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Corporal Clegg\r\n1\r\n");
  EXPECT_EQ(AdvertAlias(), "CLEGG");
  EXPECT_THAT(status, HasSubstr("546 min."));
}

// Without --line a handle the door does not hold is the sysop's to mend: one line that
// says which option to give, no call, exit 0.
TEST_F(BoardDropFiles, Door32WithAHandleTheDoorDoesNotHoldSaysWhichLineToGive) {
  DoorStart start =
      Door("door32.sys", testing::ReadFileBytes(fs::path(HGP_CORPUS_DIR) / "dropfiles" /
                                                "enigma_generated_door32.sys"));
  start.line = testing::LineKind::kNone;
  start.console = testing::ConsoleKind::kNone;
  DoorProcess door = DoorProcess::Start(start);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("handle -1 is not open in the door"));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("--line=tcp:127.0.0.1:PORT"));
  EXPECT_FALSE(fs::exists(home_.path() / "HGPUSERS.INF"));
}

TEST_F(BoardDropFiles, DorinfoAndChainCallsGiveTheirNameAliasAndMinutes) {
  struct Case {
    std::string file, contents, registered, alias, minutes;
  };
  const Case cases[] = {
      // Synchronet's DORINFO1.DEF: upper-cased, no alias, so the name stands for it.
      {"DORINFO1.DEF",
       "VERTRAUEN\nDIGITAL\nMAN\nCOM1\n38400 BAUD,N,8,1\n0\nJANE\nDOE\nBOSTON, MA\n1\n50\n42\n",
       "Jane Doe", "JANE DOE", "42 min."},
      // WWIV's own CHAIN.TXT of 1990: 2259.58 seconds are 37 whole minutes.
      {"CHAIN.TXT",
       testing::ReadFileBytes(fs::path(HGP_CORPUS_DIR) / "dropfiles" /
                              "wwiv_dominion_1990_CHAIN.TXT"),
       "Mark S. Atkinson", "ANTONIN ARTAUD", "37 min."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(home_.path() / "HGPUSERS.INF");
    fs::remove_all(home_.path() / "ADDS");
    fs::create_directories(home_.path() / "ADDS");
    DoorProcess door = DoorProcess::Start(Door(c.file, c.contents));
    Steps(door, {{"Enter: ", "\r"}});
    const std::string status = PostAndLeave(door);
    EXPECT_EQ(home_.Read("HGPUSERS.INF"), c.registered + "\r\n1\r\n");
    EXPECT_EQ(AdvertAlias(), c.alias);
    EXPECT_THAT(status, HasSubstr(c.minutes));
  }
}

}  // namespace
}  // namespace hgp::startup
