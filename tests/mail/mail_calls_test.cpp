// Private mail through the door's own program, as a board runs it: two callers taking
// turns on one line, whose terminal is libvterm. An advert, its answer, the answer to
// that, each read at the next log-on; the files on disk checked after every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/caller_terminal.hpp"
#include "support/door_process.hpp"
#include "support/drop_files.hpp"
#include "support/message_files.hpp"
#include "support/temp_directory.hpp"

namespace hgp::mail {
namespace {

namespace fs = std::filesystem;
using testing::CallerTerminal;
using testing::DoorProcess;
using testing::MessageFile;

constexpr std::string_view kScanEnd = "Press [ENTER] To Continue: ";
constexpr std::string_view kMessagePrompt = "(R)eply, (D)elete, (N)ext Message: ";
constexpr std::string_view kBrowsePrompt = "(S/Q) Quit To Main Menu: ";

std::string Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A row of the caller's screen without the blanks after its text.
std::string Shown(const CallerTerminal& terminal, int row) {
  std::string text = terminal.Row(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class MailCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
    home_.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  }

  // A call of `name` (alias `alias`) on the board's one line.
  DoorProcess Call(const std::string& name, const std::string& alias) {
    const std::string node = "call-" + std::to_string(calls_++);
    const fs::path drop_file =
        home_.Write(node + "/DOOR.SYS", testing::DoorSysFile({.name = name, .alias = alias}));
    testing::DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home_.str(), drop_file.string()};
    start.directory = (home_.path() / node).string();
    DoorProcess door = DoorProcess::Start(start);
    Steps(door, {{"Enter: ", "\r"}});
    return door;
  }
  // Each step: what to wait for, then what to type.
  static void Steps(DoorProcess& door,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> steps) {
    for (const auto& [wait_for, type] : steps) {
      ASSERT_TRUE(door.ReadUntil(wait_for))
          << "waiting for " << wait_for << ": " << door.received() << door.ErrorOutput();
      door.Send(type);
    }
  }
  // The caller's screen once `text` has arrived, drawn from the bytes since the mark.
  static void ScreenUntil(DoorProcess& door, std::string_view text, CallerTerminal& terminal) {
    const size_t from = door.mark();
    ASSERT_TRUE(door.ReadUntil(text)) << door.received() << door.ErrorOutput();
    terminal.Feed(std::string_view(door.received()).substr(from));
  }
  static void LeaveByQ(DoorProcess& door) {
    Steps(door, {{"1.41.", "q"}, {"Enter: ", "\r"}});
    ASSERT_TRUE(door.ReadUntil("Please Wait While The BBS Reloads...")) << door.received();
    EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_.path() / "MESSAGES")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDirectory home_;
  int calls_ = 0;
};

TEST_F(MailCalls, AnAdvertIsAnsweredTheAnswerReadAndAnsweredAndThatAnswerRead) {
  // Jane, the board's first caller (001), posts an advert.
  {
    DoorProcess jane = Call("Jane Doe", "Jane");
    Steps(jane, {{kScanEnd, "\r"},
                 {"1.41.", "a"},
                 {"Select Area: ", "1\r"},
                 {"Name Of Item...: ", "sofa, LARGE\r"},
                 {"Price Of Item..: ", "$40\r"},
                 {"Line 01/10: ", "Blue, two seats.\r"},
                 {"Line 02/10: ", "\r"}});
    ASSERT_TRUE(jane.ReadUntil("Advert Saved!")) << jane.received();
    LeaveByQ(jane);
  }
  const std::string advert =
      Today() + "\r\n1\r\nJANE\r\n001\r\nsofa, LARGE\r\n$40\r\nBlue, two seats.\r\n";
  ASSERT_EQ(home_.Read("ADDS/_001_001.ADD"), advert);
  EXPECT_THAT(Messages(), ::testing::IsEmpty());

  // John (002) browses it and answers with R; the browse goes on to the end of the list.
  {
    DoorProcess john = Call("John Roe", "JOHN roe");
    Steps(john, {{kScanEnd, "\r"},
                 {"1.41.", "v"},
                 {"Select Area: ", "1\r"},
                 {kBrowsePrompt, "r"},
                 {"Line 01/10: ", "Is the sofa still for sale?\r"},
                 {"Line 02/10: ", "I can collect it.\r"},
                 {"Line 03/10: ", "\r"},
                 {"There Are No More Adverts/No Adverts In This Area.", ""},
                 {"Press Enter To Continue: ", "\r"}});
    LeaveByQ(john);
  }
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Jane Doe\r\n1\r\nJohn Roe\r\n2\r\n");
  EXPECT_EQ(home_.Read("ADDS/_001_001.ADD"), advert) << "an answer leaves the advert as it was";
  EXPECT_EQ(Messages(), std::vector<std::string>{"0011.MSG"});
  EXPECT_EQ(home_.Read("MESSAGES/0011.MSG"),
            MessageFile("002", "John Roe", "Sofa, Large",
                        {"Is the sofa still for sale?", "I can collect it."}));

  // Jane logs on: the scan shows John's message under her own name; she answers it.
  {
    DoorProcess jane = Call("Jane Doe", "Jane");
    jane.Mark();
    CallerTerminal terminal({.clear_homes = true});
    ScreenUntil(jane, kMessagePrompt, terminal);
    EXPECT_THAT(terminal.Row(2), ::testing::HasSubstr("Your Mail-Box")) << "the mail picture";
    EXPECT_EQ(Shown(terminal, 5), "To.....: Jane Doe");
    EXPECT_EQ(terminal.At(5, 1).foreground, 10);
    EXPECT_EQ(terminal.At(5, 10).foreground, 7);
    EXPECT_EQ(Shown(terminal, 6), "From...: John Roe");
    EXPECT_EQ(Shown(terminal, 7), "About..: Sofa, Large");
    EXPECT_EQ(Shown(terminal, 9), "Is the sofa still for sale?");
    EXPECT_EQ(Shown(terminal, 10), "I can collect it.");
    EXPECT_EQ(Shown(terminal, 11), "");
    EXPECT_EQ(Shown(terminal, 12), kMessagePrompt.substr(0, kMessagePrompt.size() - 1));
    EXPECT_EQ(terminal.At(12, 1).background, 1);
    EXPECT_EQ(home_.Read("MESSAGES/0011.MSG"),
              MessageFile("002", "John Roe", "Sofa, Large",
                          {"Is the sofa still for sale?", "I can collect it."}))
        << "still there while it is on screen";
    Steps(jane, {{"", "r"},
                 {"Line 01/10: ", "Yes, come on Saturday.\r"},
                 {"Line 02/10: ", "\r"},
                 {"There IS No Mail/No More Mail In Your Mail-Box.", ""},
                 {kScanEnd, "\r"}});
    LeaveByQ(jane);
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{"0021.MSG"}) << "the answered message is gone";
  EXPECT_EQ(home_.Read("MESSAGES/0021.MSG"),
            MessageFile("001", "Jane", "Sofa, Large", {"Yes, come on Saturday."}));

  // John logs on and reads the answer, then leaves it.
  {
    DoorProcess john = Call("John Roe", "JOHN roe");
    john.Mark();
    CallerTerminal terminal({.clear_homes = true});
    ScreenUntil(john, kMessagePrompt, terminal);
    EXPECT_EQ(Shown(terminal, 5), "To.....: John Roe");
    EXPECT_EQ(Shown(terminal, 6), "From...: Jane");
    EXPECT_EQ(Shown(terminal, 7), "About..: Sofa, Large") << "a received subject is kept";
    EXPECT_EQ(Shown(terminal, 9), "Yes, come on Saturday.");
    EXPECT_EQ(Shown(terminal, 10), "");
    Steps(john,
          {{"", "n"}, {"There IS No Mail/No More Mail In Your Mail-Box.", ""}, {kScanEnd, "\r"}});
    LeaveByQ(john);
  }
  EXPECT_THAT(Messages(), ::testing::IsEmpty());
  EXPECT_EQ(home_.Read("ADDS/_001_001.ADD"), advert);
}

}  // namespace
}  // namespace hgp::mail
