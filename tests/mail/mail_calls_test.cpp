// Private mail through the door's own program, as a board runs it: two callers taking
// turns on one line, whose terminal is libvterm. An advert, its answer, the answer to
// that, each read at the next log-on; the files on disk checked after every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/call/message_files.hpp"
#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::mail {
namespace {

namespace fs = std::filesystem;
using testing::CallerTerminal;
using testing::DoorProcess;
using testing::LeaveByQ;
using testing::MessageFile;
using testing::Steps;

constexpr std::string_view kScanEnd = "Press [ENTER] To Continue: ";
constexpr std::string_view kMessagePrompt = "(R)eply, (D)elete, (N)ext Message: ";
constexpr std::string_view kBrowsePrompt = "(S/Q) Quit To Main Menu: ";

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
  // A call of `name` (alias `alias`) on the board's one line, past the start-up screen.
  DoorProcess Call(const std::string& name, const std::string& alias) {
    DoorProcess door = board_.Start({.name = name, .alias = alias});
    Steps(door, {{"Enter: ", "\r"}});
    return door;
  }
  // The caller's screen once `text` has arrived, drawn from the bytes since the mark.
  static void ScreenUntil(DoorProcess& door, std::string_view text, CallerTerminal& terminal) {
    const size_t from = door.mark();
    ASSERT_TRUE(door.ReadUntil(text)) << door.received() << door.ErrorOutput();
    terminal.Feed(std::string_view(door.received()).substr(from));
  }
  std::vector<std::string> Messages() const {
    return testing::FileNames(home_.path() / "MESSAGES");
  }

  testing::TempDirectory home_;
  testing::BoardCalls board_{home_, HGP_PROGRAM};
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
  const std::string advert = testing::TodayAsTheDoorWritesIt() +
                             "\r\n1\r\nJANE\r\n001\r\nsofa, LARGE\r\n$40\r\nBlue, two seats.\r\n";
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
    CallerTerminal terminal;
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
    CallerTerminal terminal;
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
