// The door's own program on many nodes of one board at once, sharing one mailbox: each
// caller answers the message waiting at log-on, and every answer arrives whole under a
// number of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/call/message_files.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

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

constexpr std::string_view kMessagePrompt = "(R)eply, (D)elete, (N)ext Message: ";
constexpr std::string_view kEndOfMailbox = "There IS No Mail/No More Mail In Your Mail-Box.";

// The subjects of the messages shown in `bytes`, in the order they were shown.
std::vector<std::string> SubjectsShown(const std::string& bytes) {
  std::vector<std::string> subjects;
  const std::regex about("About\\.\\.: \x1b\\[0m\x1b\\[37m([^\r]*)\r\n");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), about);
       it != std::sregex_iterator(); ++it) {
    subjects.push_back((*it)[1]);
  }
  return subjects;
}

// Jane Doe, caller 001, and her mailbox, which the test changes as other nodes would.
class MailboxNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
  }
  fs::path Messages(std::string_view name) const { return home_.path() / "MESSAGES" / name; }
  // As another node's writer delivers a message: whole, then linked under its number.
  void DeliverAsAnotherNode(std::string_view name, std::string_view subject) const {
    const fs::path temporary = home_.Write("MESSAGES/.hgp-other-node.tmp",
                                           MessageFile("002", "Ann Other", subject, {"Hello."}));
    fs::create_hard_link(temporary, Messages(name));
    fs::remove(temporary);
  }
  DoorProcess Jane() { return board_.Start({.name = "Jane Doe", .alias = "Jane"}); }

  testing::TempDirectory home_;
  testing::BoardCalls board_{home_, HGP_PROGRAM};
};

TEST_F(MailboxNodes, MessagesSentWhileTheReaderIsOpenArePartOfTheSameRead) {
  DeliverAsAnotherNode("0011.MSG", "One");
  DeliverAsAnotherNode("00152.MSG", "Fifty-two");
  DoorProcess jane = Jane();
  testing::Steps(jane, {{"Enter: ", "\r"}, {kMessagePrompt, ""}});
  // Sent while message 1 is on screen: the lowest free number, 2.
  DeliverAsAnotherNode("0012.MSG", "Two");
  testing::Steps(jane, {{"", "n"}, {kMessagePrompt, ""}});
  // Sent once message 1 is gone, into its number.
  DeliverAsAnotherNode("0011.MSG", "One again");
  for (int message = 0; message < 2; ++message) {
    testing::Steps(jane, {{"", "n"}, {kMessagePrompt, ""}});
  }
  testing::Steps(jane, {{"", "n"}, {kEndOfMailbox, ""}, {"Press [ENTER] To Continue: ", "\r"}});
  testing::LeaveByQ(jane);
  EXPECT_EQ(SubjectsShown(jane.received()),
            (std::vector<std::string>{"One", "Fifty-two", "One again", "Two"}))
      << jane.received();
  EXPECT_THAT(testing::FileNames(home_.path() / "MESSAGES"), ::testing::IsEmpty());
}

TEST_F(MailboxNodes, EntriesThatAreNoMessageAreSkippedAndOldTemporariesCleared) {
  fs::create_directory(Messages("0011.MSG"));
  ASSERT_EQ(mkfifo(Messages("0012.MSG").c_str(), 0644), 0);
  home_.Write("outside.txt", MessageFile("002", "Root", "Not in MESSAGES", {"x"}));
  fs::create_symlink(home_.path() / "outside.txt", Messages("0013.MSG"));
  DeliverAsAnotherNode("0014.MSG", "A real message");
  home_.Write("MESSAGES/.hgp-1-2-3.tmp", "half a message");
  home_.Write("MESSAGES/.hgp-4-5-6.tmp", "another node writing now");
  const timeval two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimes(Messages(".hgp-1-2-3.tmp").c_str(), two_hours_ago), 0);

  DoorProcess jane = Jane();
  testing::Steps(jane,
                 {{"Enter: ", "\r"}, {kMessagePrompt, "n"}, {"Press [ENTER] To Continue: ", "\r"}});
  // The mailbox read again in the same call: the sysop is told once.
  testing::Steps(jane, {{"1.41.", "c"}, {"Press [ENTER] To Continue: ", "\r"}});
  testing::LeaveByQ(jane);
  EXPECT_EQ(SubjectsShown(jane.received()), std::vector<std::string>{"A real message"});
  EXPECT_THAT(jane.received(), ::testing::Not(::testing::HasSubstr("Error Code")));
  const std::string told = jane.ErrorOutput();
  for (const char* name : {"0011.MSG", "0012.MSG", "0013.MSG"}) {
    const std::regex once(std::string("[^\n]*") + name + "[^\n]*\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(told.begin(), told.end(), once), std::sregex_iterator()),
        1)
        << name << " in: " << told;
  }
  EXPECT_FALSE(fs::exists(Messages(".hgp-1-2-3.tmp"))) << "older than an hour: removed";
  EXPECT_TRUE(fs::exists(Messages(".hgp-4-5-6.tmp"))) << "another node's, still being written";
  EXPECT_TRUE(fs::is_directory(Messages("0011.MSG")));
}

}  // namespace
}  // namespace hgp::mail
