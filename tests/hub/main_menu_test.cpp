// The main menu: the picture and its two overlays and the six keys. The help screen and
// the menu again after a screen, through whole calls, are in
// tests/startup/screen_calls_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call/door_call.hpp"
#include "hub/hub_screens.hpp"
#include "support/call/door_home.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::hub {
namespace {

using call::NextScreen;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenRig;

// One visit of the menu, run on its own: where it sends the call, and the caller's
// screen as the key was pressed.
struct MenuVisit {
  // `next` is what the menu returned. The rows are read from the screen after the menu has
  // returned, so they show what stood there when the key was taken, and `sent` holds the bytes
  // behind them.
  NextScreen next;
  std::string row8;
  uint8_t version_attribute = 0;
  std::string row20;
  std::string sent;
};

// Runs the menu alone, without the rest of the call. `quiet`, when given, goes in as the call's
// quiet flag and comes back as the menu left it, so that two visits can stand for two menus of one
// call.
MenuVisit VisitMenu(ScreenRig& rig, bool sysop, bool* quiet = nullptr) {
  rig.start_directory = "/srv";  // the menu makes DoorPath the current directory
  rig.caller.SysopMode = sysop;
  rig.quiet_menu = quiet ? *quiet : false;
  MenuVisit visit;
  // The run gives no value when the call ends inside the menu. Exit then stands in so that the
  // rest can still be read, and the check below reports the case, which would otherwise look just
  // like a press of Q.
  visit.next = rig.Run(MainMenu).value_or(call::Exit{});
  EXPECT_FALSE(rig.exit_reason().has_value()) << "the call ended at the menu";
  visit.row8 = rig.Row(8);
  visit.version_attribute = rig.screen().At(8, 37).attribute;
  visit.row20 = rig.Row(20);
  visit.sent = rig.sent();
  if (quiet) *quiet = rig.quiet_menu;
  return visit;
}

struct KeyCase {
  std::string keys;  // what the caller types at the menu
  NextScreen next;
};

// PrintToString escapes control bytes, so an ESC in a failing case is shown as text and does not
// act on the terminal running the tests.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.keys);
}

class MenuKeys : public ::testing::TestWithParam<KeyCase> {};

// The first key that matches decides the result. In the cases that put other keys before a "q",
// Exit therefore proves that every one of those was dropped: an "A" taken out of a cursor key
// would have given PostAdvert.
TEST_P(MenuKeys, StartTheirScreenInEitherCase) {
  ScreenRig rig("John Smith");
  rig.Types(GetParam().keys);
  EXPECT_EQ(VisitMenu(rig, false).next, GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(KeyCase{"a", call::PostAdvert{}}, KeyCase{"A", call::PostAdvert{}},
                      KeyCase{"v", call::ChooseAreaToBrowse{}},
                      KeyCase{"V", call::ChooseAreaToBrowse{}},
                      KeyCase{"d", call::DeleteByNumber{}}, KeyCase{"D", call::DeleteByNumber{}},
                      KeyCase{"h", call::Help{}}, KeyCase{"H", call::Help{}},
                      KeyCase{"q", call::Exit{}}, KeyCase{"Q", call::Exit{}},
                      KeyCase{"c", call::ReadMail{}}, KeyCase{"C", call::ReadMail{}},
                      // Anything else is dropped and the menu keeps waiting.
                      KeyCase{"\r 7x\x1b!\xe1z\x01q", call::Exit{}},
                      // The caller's cursor and function keys are whole keys that match no menu
                      // key, not an ESC, a "[" and the letter A, C or D.
                      KeyCase{"\x1b[A\x1b[C\x1b[D\x1b[Bq", call::Exit{}},
                      KeyCase{"\x1bOA\x1bOD\x1b[1;5C\x1b[3~\x1bOPq", call::Exit{}}));

TEST(MainMenu, LaysTheVersionAndTheSysopNoteOverThePicture) {
  ScreenRig rig("John Smith");
  rig.Types("q");
  const MenuVisit visit = VisitMenu(rig, true);
  EXPECT_THAT(visit.sent,
              ::testing::StartsWith("\x1b[0m\x1b[2J\x1b[H" + std::string(testing::kMenuPicture)));
  ASSERT_GE(visit.row8.size(), 41u) << visit.row8;
  EXPECT_EQ(visit.row8.substr(36), "1.41.");
  EXPECT_EQ(visit.version_attribute, 0x1A) << "light green on blue";
  EXPECT_EQ(visit.row20, "Note: Haggleport Is Operating In SysOp Mode.");
  EXPECT_THAT(visit.sent, HasSubstr("\x1b[8;37H1.41."));
  EXPECT_THAT(visit.sent, HasSubstr("\x1b[20;1HNote: Haggleport Is Operating In SysOp Mode."));
  EXPECT_THAT(visit.sent, Not(HasSubstr("SysOp Mode.\r\n"))) << "no new line after the note";
}

TEST(MainMenu, ShowsNoSysopNoteToOtherCallers) {
  ScreenRig rig("John Smith");
  rig.Types("q");
  const MenuVisit visit = VisitMenu(rig, false);
  // The version is still there, so the empty row 20 comes from the caller not being sysop and not
  // from both overlays being left out.
  EXPECT_EQ(visit.row8.substr(36), "1.41.");
  EXPECT_EQ(visit.row20, "");
}

TEST(MainMenu, QuietMenuShowsOnlyThePictureForTheRestOfTheCall) {
  ScreenRig rig("John Smith");
  // One byte is enough: it is a file with content that makes the menu quiet, as the test after
  // this one shows with an empty file.
  rig.home.Add("HGP-QIET.USR", "x");
  bool quiet = false;
  rig.Types("q");
  // The visit is made as sysop on purpose. Without the quiet file both overlays would be drawn, so
  // the two empty rows below show that both are held back.
  const MenuVisit visit = VisitMenu(rig, true, &quiet);
  EXPECT_EQ(visit.row8, "");
  EXPECT_EQ(visit.row20, "");
  EXPECT_THAT(visit.sent, Not(HasSubstr("1.41.")));
  EXPECT_TRUE(quiet);
  // Gone from the home, but the call stays quiet.
  rig.home.Remove("HGP-QIET.USR");
  // Only the flag carried in `quiet` can keep this second visit quiet, since the file is gone by
  // now.
  rig.Types("q");
  EXPECT_THAT(VisitMenu(rig, true, &quiet).sent, Not(HasSubstr("1.41.")));
}

TEST(MainMenu, AnEmptyQuietFileIsDeletedAndCountsForNothing) {
  ScreenRig rig("John Smith");
  rig.home.Add("HGP-QIET.USR", "");
  rig.Types("q");
  EXPECT_EQ(VisitMenu(rig, false).row8.substr(36), "1.41.");
  // An empty file is removed by the menu itself, so it cannot be met again on the next visit.
  EXPECT_FALSE(rig.home.Has("HGP-QIET.USR"));
}

TEST(MainMenu, AMissingPictureIsNamedInFullAndTheKeysStillWork) {
  ScreenRig rig("John Smith");
  rig.home.Remove("HGP-MENU.ANS");
  rig.Types("h");
  const MenuVisit visit = VisitMenu(rig, false);
  EXPECT_THAT(visit.sent,
              ::testing::StartsWith(
                  "\x1b[0m\x1b[2J\x1b[HFile Not Found: /SRV/BBS/HGPORT\\HGP-MENU.ANS\r\n"));
  EXPECT_EQ(visit.next, NextScreen(call::Help{}));
}

}  // namespace
}  // namespace hgp::hub
