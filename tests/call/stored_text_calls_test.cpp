// What one caller stores reaches another caller's terminal as text, never as a control:
// through the door's own program, one caller types hostile bytes into an advert and an
// answer (and carries an ESC in the alias the board gave them), another program leaves
// an advert, a message and an area name holding terminal controls, and a second caller
// browses and reads it all on libvterm. Every cell they see is the stored text (its
// controls as blanks), and their terminal never answers into their own line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/call/message_files.hpp"
#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::call {
namespace {

namespace fs = std::filesystem;
using testing::CallerTerminal;
using testing::DoorProcess;
using testing::Steps;

constexpr std::string_view kScanEnd = "Press [ENTER] To Continue: ";
constexpr std::string_view kMessagePrompt = "(R)eply, (D)elete, (N)ext Message: ";
constexpr std::string_view kBrowsePrompt = "(S/Q) Quit To Main Menu: ";
constexpr std::string_view kEndOfList = "Press Enter To Continue: ";

// Every C0 byte but CR (which ends the entry), backspace and ESC (which edit it, as DEL
// does).
std::string EveryTypedControl() {
  std::string bytes;
  for (int byte = 0; byte < 32; ++byte) {
    if (byte != '\r' && byte != '\b' && byte != '\x1b') bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Every C0 byte a line of a file can hold (all but CR and LF).
std::string EveryControlInALine() {
  std::string bytes;
  for (int byte = 0; byte < 32; ++byte) {
    if (byte != '\r' && byte != '\n') bytes += static_cast<char>(byte);
  }
  return bytes;
}

// A caller's screen, fed as the door sends it.
class Viewer {
 public:
  explicit Viewer(DoorProcess& door) : door_(door) {}
  // Reads until `text` has come, and draws what came.
  void SeeUntil(std::string_view text) {
    ASSERT_TRUE(door_.ReadUntil(text)) << door_.received() << door_.ErrorOutput();
    terminal_.Feed(std::string_view(door_.received()).substr(fed_));
    fed_ = door_.received().size();
  }
  // Draws everything that has come since.
  void SeeRest() {
    terminal_.Feed(std::string_view(door_.received()).substr(fed_));
    fed_ = door_.received().size();
  }
  // A row as the caller sees it, without the blanks after its text.
  std::u32string Row(int row) const {
    std::u32string glyphs = terminal_.RowGlyphs(row);
    glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
    return glyphs;
  }
  const CallerTerminal& terminal() const { return terminal_; }

 private:
  DoorProcess& door_;
  CallerTerminal terminal_{{.clear_homes = true}};
  size_t fed_ = 0;
};

class StoredText : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
    home_.Write("HGPAREAS.CFG", "For Sale\r\nWanted\x1b[6n\r\n");
  }
  DoorProcess Call(const std::string& name, const std::string& alias) {
    DoorProcess door = board_.Start({.name = name, .alias = alias});
    Steps(door, {{"Enter: ", "\r"}});
    return door;
  }

  testing::TempDirectory home_;
  testing::BoardCalls board_{home_, HGP_PROGRAM};
};

TEST_F(StoredText, WhatOneCallerStoredIsOnlyTextOnAnotherCallersScreen) {
  // Vic logs on first, caller 001, so that the adverts below answer into his mailbox.
  {
    DoorProcess vic = Call("Vic Tim", "Vic");
    Steps(vic, {{kScanEnd, "\r"}});
    testing::LeaveByQ(vic);
  }
  // What another program left: an advert of Vic's own area 1 and a message for Vic, each
  // field holding controls that clear a screen, ask the terminal to answer, set its title.
  home_.Write("ADDS/_001_001.ADD",
              "05-01-2024\r\n1\r\nMAL\x1b[6n\r\n001\r\nClock\x0c\x0c\x0c\r\n"
              "$3\x1b]0;owned\x07\r\n\x1b[2J\x1b[H\r\n\x1b[6n\x1b[c\r\n"
              "bell\x07 tab\t del\x7f\r\n<" +
                  EveryControlInALine() + ">\r\n");
  home_.Write("MESSAGES/0012.MSG",
              testing::MessageFile("099", "Mal\x1b[6n", "Hi\x1b[2J",
                                   {"\x1b[6n", "\x1b]0;owned\x07", "\x0c\x0c\x0cgone?"}));

  // Eve, whose alias from the board carries an ESC, types controls into every field of an
  // advert and of an answer to the advert above; C1 bytes are CP437 letters (the cent
  // sign, the yen sign) and go in as typed.
  {
    DoorProcess eve = Call("Eve Il", "Eve\x1b[6n");
    const std::string item = "Lamp" + EveryTypedControl() + " ok\r";
    Steps(eve, {{kScanEnd, "\r"},
                {"1.41.", "a"},
                {"Select Area: ", "1\r"},
                {"Name Of Item...: ", item},
                {"Price Of Item..: ",
                 "5\x9b"
                 "2J\r"},
                {"Line 01/10: ",
                 "\x9b"
                 "6n and \x9d"
                 "0;owned\x07 here\r"},
                {"Line 02/10: ",
                 "caf\x82 \x81"
                 "ber \x9c"
                 "5 \x9b\r"},
                {"Line 03/10: ", "\r"},
                {"Advert Saved!", ""},
                {"1.41.", "v"},
                {"Select Area: ", "1\r"},
                {kBrowsePrompt, "r"},
                {"Line 01/10: ", "Still for sale\x0c\x07?\r"},
                {"Line 02/10: ",
                 "\x9b"
                 "6n\r"},
                {"Line 03/10: ", "\r"},
                {kBrowsePrompt, "n"},
                {kEndOfList, "\r"}});
    testing::LeaveByQ(eve);
    CallerTerminal eves;
    eves.Feed(eve.received());
    EXPECT_EQ(eves.answers(), "") << "Eve's own terminal was asked nothing either";
  }
  // The files keep the bytes that were stored; only the editor's controls never got in.
  EXPECT_EQ(home_.Read("ADDS/_001_002.ADD"), testing::TodayAsTheDoorWritesIt() +
                                                 "\r\n2\r\nEVE\x1b[6N\r\n002\r\nLamp ok\r\n$5\x9b"
                                                 "2J\r\n"
                                                 "\x9b"
                                                 "6n and \x9d"
                                                 "0;owned here\r\ncaf\x82 \x81"
                                                 "ber \x9c"
                                                 "5 \x9b\r\n");
  EXPECT_EQ(home_.Read("MESSAGES/0011.MSG"),
            testing::MessageFile("002", "Eve\x1b[6n", "Clock\x0c\x0c\x0c",
                                 {"Still for sale?",
                                  "\x9b"
                                  "6n"}));

  // Vic reads and browses it all.
  DoorProcess vic = Call("Vic Tim", "Vic");
  Viewer seen(vic);
  seen.SeeUntil(kMessagePrompt);
  EXPECT_EQ(seen.Row(5), U"To.....: Vic Tim");
  EXPECT_EQ(seen.Row(6), U"From...: Eve [6n");
  EXPECT_EQ(seen.Row(7), U"About..: Clock");
  EXPECT_EQ(seen.Row(9), U"Still for sale?");
  EXPECT_EQ(seen.Row(10), U"¢6n");
  vic.Send("n");
  seen.SeeUntil(kMessagePrompt);
  EXPECT_EQ(seen.Row(6), U"From...: Mal [6n");
  EXPECT_EQ(seen.Row(7), U"About..: Hi [2J");
  EXPECT_EQ(seen.Row(9), U" [6n");
  EXPECT_EQ(seen.Row(10), U" ]0;owned");
  EXPECT_EQ(seen.Row(11), U"   gone?");
  vic.Send("n");
  seen.SeeUntil(kScanEnd);
  vic.Send("\r");
  seen.SeeUntil("1.41.");
  vic.Send("v");
  seen.SeeUntil("Select Area: ");
  EXPECT_EQ(seen.Row(5), U"02. Wanted [6n");
  vic.Send("1\r");
  seen.SeeUntil(kBrowsePrompt);
  EXPECT_EQ(seen.Row(1), U"#1 <-- Advert ID Number.");
  EXPECT_EQ(seen.Row(3), U"Users Alias...: MAL [6n");
  EXPECT_EQ(seen.Row(4), U"Name Of Item..: Clock");
  EXPECT_EQ(seen.Row(5), U"Price Of Item.: $3 ]0;owned");
  EXPECT_EQ(seen.Row(7), U" [2J [H");
  EXPECT_EQ(seen.Row(8), U" [6n [c");
  EXPECT_EQ(seen.Row(9), U"bell  tab  del");
  EXPECT_EQ(seen.Row(10), U"<" + std::u32string(30, U' ') + U">");
  vic.Send("n");
  seen.SeeUntil(kBrowsePrompt);
  EXPECT_EQ(seen.Row(1), U"#2 <-- Advert ID Number.");
  EXPECT_EQ(seen.Row(3), U"Users Alias...: EVE [6N");
  EXPECT_EQ(seen.Row(4), U"Name Of Item..: Lamp ok");
  // On a CP437 terminal, and on a UTF-8 one behind a board that converts CP437, 9Bh is
  // the cent sign and 9Dh the yen sign, not CSI and OSC.
  EXPECT_EQ(seen.Row(5), U"Price Of Item.: $5¢2J");
  EXPECT_EQ(seen.Row(7), U"¢6n and ¥0;owned here");
  EXPECT_EQ(seen.Row(8), U"café über £5 ¢");
  vic.Send("n");
  seen.SeeUntil(kEndOfList);
  vic.Send("\r");
  testing::LeaveByQ(vic);
  seen.SeeRest();
  EXPECT_EQ(seen.terminal().answers(), "") << "Vic's terminal was asked nothing";
}

}  // namespace
}  // namespace hgp::call
