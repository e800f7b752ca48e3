// Every screen of a call through the real program, seen on two caller's terminals at
// once: one that homes the cursor on ESC [2J, as ANSI.SYS and the BBS terminals do, and
// plain libvterm, which clears and leaves the cursor where it was, as xterm, PuTTY and a
// UTF-8 telnet through a board do. The door's screens must look the same on both: every
// text placed after a clear screen lands at row 1, column 1 and below, wherever the last
// screen left the cursor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/call/message_files.hpp"
#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using testing::CallerTerminal;
using testing::DoorProcess;
using testing::DoorStart;
using testing::TempDirectory;

constexpr std::string_view kClear = "\x1b[2J";

// The caller's bytes, fed to both terminals step by step as they come.
class TwoTerminals {
 public:
  // Everything `door` has sent since the last catch-up, into both terminals; then both
  // must show the same rows and the same cursor.
  void CatchUp(const DoorProcess& door, std::string_view step) {
    const std::string bytes = door.received().substr(fed_);
    fed_ = door.received().size();
    dos_.Feed(bytes);
    xterm_.Feed(bytes);
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(xterm_.Row(row), dos_.Row(row)) << "after " << step << ", row " << row;
    }
    ASSERT_EQ(xterm_.Cursor(), dos_.Cursor()) << "after " << step;
  }

 private:
  CallerTerminal dos_{{.clear_homes = true}};
  CallerTerminal xterm_;
  size_t fed_ = 0;
};

TEST(ScreensOnEveryTerminal, EveryScreenAfterAClearStartsAtTheTopLeft) {
  TempDirectory home;
  testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  home.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  // A message waits for Jane (who becomes caller 001) from caller 002.
  home.Write("MESSAGES/0011.MSG", testing::MessageFile("002", "John Roe", "Hello", {"Hi Jane."}));
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  start.directory = home.str();
  DoorProcess door = DoorProcess::Start(start);

  // The road of a call through every screen that clears: the start-up screen, the mail
  // reader, the menu and its help, posting, the area list, browsing, an answer by
  // mail, the end of the area, deleting by number, and the exit screen.
  const std::vector<std::pair<std::string_view, std::string_view>> road = {
      {"Enter: ", "\r"},
      {"(R)eply, (D)elete, (N)ext Message: ", "n"},
      {"Press [ENTER] To Continue: ", "\r"},
      {"1.41.", "h"},
      {"To Return To The Quay", "\r"},
      {"1.41.", "a"},
      {"Select Area: ", "1\r"},
      {"Name Of Item...: ", "Lamp\r"},
      {"Price Of Item..: ", "$5\r"},
      {"Line 01/10: ", "Brass.\r"},
      {"Line 02/10: ", "\r"},
      {"Advert Saved!", ""},
      {"1.41.", "v"},
      {"Select Area: ", "1\r"},
      {"(S/Q) Quit To Main Menu: ", "r"},
      {"Line 01/10: ", "Still for sale?\r"},
      {"Line 02/10: ", "\r"},
      {"Press Enter To Continue: ", "\r"},
      {"1.41.", "d"},
      {"Select Area: ", "1\r"},
      {"Enter Number Of Advert To Delete (Eg: 01): ", "1\r"},
      {"Advert Deleted!", ""},
      {"1.41.", "q"},
      {"Enter: ", "\r"},
      {"Please Wait While The BBS Reloads...", ""},
  };
  TwoTerminals terminals;
  for (const auto& [wait_for, type] : road) {
    ASSERT_TRUE(door.ReadUntil(wait_for)) << "waiting for " << wait_for << ": " << door.received();
    ASSERT_NO_FATAL_FAILURE(terminals.CatchUp(door, wait_for));
    door.Send(type);
  }
  EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();

  // And at every clear of the whole call, on its own: the xterm-type terminal's cursor
  // is home once the clear-screen text has been taken in.
  const std::string& sent = door.received();
  CallerTerminal xterm;
  size_t fed = 0, clears = 0;
  for (size_t at = sent.find(kClear); at != std::string::npos; at = sent.find(kClear, at + 1)) {
    // The clear-screen text is one piece; its end is where the next text begins.
    size_t end = at + kClear.size();
    if (sent.compare(end, 3, "\x1b[H") == 0) end += 3;
    xterm.Feed(std::string_view(sent).substr(fed, end - fed));
    fed = end;
    ++clears;
    EXPECT_EQ(xterm.Cursor(), std::make_pair(1, 1)) << "the clear at byte " << at;
  }
  EXPECT_GT(clears, 15u) << "the road went through the screens that clear";
}

}  // namespace
}  // namespace hgp::startup
