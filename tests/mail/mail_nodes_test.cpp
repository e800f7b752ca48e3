// The door's own program on many nodes of one board at once, sharing one mailbox: each
// caller answers the message waiting at log-on, and every answer arrives whole under a
// number of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/door_process.hpp"
#include "support/drop_files.hpp"
#include "support/message_files.hpp"
#include "support/temp_directory.hpp"

namespace hgp::mail {
namespace {

namespace fs = std::filesystem;
using testing::DoorProcess;
using testing::DoorStart;
using testing::MessageFile;

std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

TEST(MailNodes, SixteenCallersAnsweringOneCallerAtOnceLeaveSixteenWholeMessages) {
  constexpr int kNodes = 16;
  testing::TempDirectory home;
  testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  // Caller 001 posted; callers 002 to 017 each have a message from 001 waiting.
  std::string registry = "Ann Poster\r\n1\r\n";
  std::set<std::string> expected;
  std::vector<DoorProcess> doors;
  for (int i = 1; i <= kNodes; ++i) {
    const std::string name = "Writer " + TwoDigits(i);
    const std::string number = "0" + TwoDigits(i + 1);
    registry += name + "\r\n" + std::to_string(i + 1) + "\r\n";
    home.Write("MESSAGES/" + number + "1.MSG",
               MessageFile("001", "Ann Poster", "Brass Bell", {"Is the bell yours?"}));
    home.Write("DOOR" + std::to_string(i) + ".SYS",
               testing::DoorSysFile({.name = name, .alias = "WRITER " + TwoDigits(i)}));
    expected.insert(MessageFile(number, name, "Brass Bell", {"Yes, from " + name + "."}));
  }
  home.Write("HGPUSERS.INF", registry);
  for (int i = 1; i <= kNodes; ++i) {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home.str(), "DOOR" + std::to_string(i) + ".SYS"};
    doors.push_back(DoorProcess::Start(start));
  }

  // Each caller answers the message at log-on, up to the last Enter.
  for (int i = 1; i <= kNodes; ++i) {
    DoorProcess& door = doors[i - 1];
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("(N)ext Message: ")) << door.received() << door.ErrorOutput();
    door.Send("r");
    ASSERT_TRUE(door.ReadUntil("Line 01/10: ")) << door.received();
    door.Send("Yes, from Writer " + TwoDigits(i) + ".\r");
    ASSERT_TRUE(door.ReadUntil("Line 02/10: ")) << door.received();
  }
  // All sixteen save at the same moment, each into caller 001's lowest free number.
  for (DoorProcess& door : doors) door.Send("\r");
  for (DoorProcess& door : doors) {
    ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ")) << door.received();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("1.41.")) << door.received() << door.ErrorOutput();
    kill(door.pid(), SIGTERM);
  }
  for (DoorProcess& door : doors) EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();

  std::set<std::string> names, found;
  for (const auto& entry : fs::directory_iterator(home.path() / "MESSAGES")) {
    names.insert(entry.path().filename().string());
    found.insert(testing::ReadFileBytes(entry.path()));
  }
  std::set<std::string> expected_names;
  for (int n = 1; n <= kNodes; ++n) expected_names.insert("001" + std::to_string(n) + ".MSG");
  EXPECT_EQ(names, expected_names) << "sixteen numbers, the answered messages gone, no temporary";
  EXPECT_EQ(found, expected) << "every answer whole, none lost or doubled";
}

}  // namespace
}  // namespace hgp::mail
