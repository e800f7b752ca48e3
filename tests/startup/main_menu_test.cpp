// The main menu and the screens around it: the picture and its two overlays, the six
// keys, the help and exit screens, and screen files sent as they stand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "startup/door_call.hpp"
#include "startup/screen_file.hpp"
#include "support/call_harness.hpp"
#include "support/door_home.hpp"

namespace hgp::startup {
namespace {

using doorkit::ExitReason;
using testing::CallerNamed;
using testing::CallHarness;
using testing::DoorHome;
using ::testing::HasSubstr;
using ::testing::Not;

// The search goes on one character after the last match, not after its end, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One visit of the menu, run on its own: where it sends the call, and the caller's
// screen as the key was pressed.
struct MenuVisit {
  NextScreen next;
  std::string row8;
  // The colour byte of the cell at row 8, column 37, where the version text begins.
  uint8_t version_attribute = 0;
  std::string row20;
  std::string sent;
};

// Runs MainMenu inside a kit of its own, without the loop that would open the next screen. The
// flag behind quiet goes in and comes back out, so a test can carry it from one visit to another
// as a single call would; with no pointer the visit starts as not quiet.
MenuVisit VisitMenu(DoorHome& home, CallHarness& call, bool sysop, bool* quiet = nullptr) {
  platform::Files files = home.FilesIn("/srv");
  CallerRecord caller = CallerNamed("John Smith");
  caller.SysopMode = sysop;
  MenuVisit visit;
  call.RunKit([&](doorkit::DoorKit& kit) {
    // Drops whatever was sent while the kit started, so that sent begins with the menu's own first
    // byte. The StartsWith checks depend on this.
    call.ClearSent();
    DoorCall door{kit, files, caller, "/SRV/BBS/HGPORT", "JOHN SMITH", quiet ? *quiet : false};
    visit.next = MainMenu(door);
    // The screen is read here, inside the callback, while it still stands as the menu left it.
    visit.row8 = call.Row(8);
    visit.version_attribute = call.screen().At(8, 37).attribute;
    visit.row20 = call.Row(20);
    visit.sent = call.sent();
    if (quiet) *quiet = door.quiet_menu;
  });
  return visit;
}

struct KeyCase {
  // May hold several keys. Those that match nothing must be passed over until one does.
  std::string keys;  // what the caller types at the menu
  NextScreen::Id next;
};

// GoogleTest finds this by the type of its argument and uses it in failure messages. PrintToString
// escapes control bytes, so a case made of ESC sequences stays readable. The leading :: is needed
// because testing alone means hgp::testing in this namespace.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.keys);
}

class MenuKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKeys, StartTheirScreenInEitherCase) {
  DoorHome home;
  CallHarness call;
  // The version is laid over the picture, so waiting for it means the menu is up before the keys
  // are typed.
  call.AfterSeeing("1.41.").Caller(GetParam().keys);
  EXPECT_EQ(VisitMenu(home, call, false).next.id, GetParam().next);
}

// The last three cases end in "q" and expect kExit, which proves that nothing before it was taken
// as a choice. If "\x1b[A" were read byte by byte, its "A" would give kPostAdvert and the case
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(
        KeyCase{"a", NextScreen::Id::kPostAdvert}, KeyCase{"A", NextScreen::Id::kPostAdvert},
        KeyCase{"v", NextScreen::Id::kChooseArea}, KeyCase{"V", NextScreen::Id::kChooseArea},
        KeyCase{"d", NextScreen::Id::kDeleteAdvert}, KeyCase{"D", NextScreen::Id::kDeleteAdvert},
        KeyCase{"h", NextScreen::Id::kHelp}, KeyCase{"H", NextScreen::Id::kHelp},
        KeyCase{"q", NextScreen::Id::kExit}, KeyCase{"Q", NextScreen::Id::kExit},
        KeyCase{"c", NextScreen::Id::kReadMail}, KeyCase{"C", NextScreen::Id::kReadMail},
        // Anything else is dropped and the menu keeps waiting.
        KeyCase{"\r 7x\x1b!\xe1z\x01q", NextScreen::Id::kExit},
        // The caller's cursor and function keys are whole keys that match no menu key,
        // not an ESC, a "[" and the letter A, C or D.
        KeyCase{"\x1b[A\x1b[C\x1b[D\x1b[Bq", NextScreen::Id::kExit},
        KeyCase{"\x1bOA\x1bOD\x1b[1;5C\x1b[3~\x1bOPq", NextScreen::Id::kExit}));

TEST(MainMenu, LaysTheVersionAndTheSysopNoteOverThePicture) {
  DoorHome home;
  CallHarness call;
  call.AfterSeeing("1.41.").Caller("q");
  const MenuVisit visit = VisitMenu(home, call, true);
  EXPECT_THAT(visit.sent,
              ::testing::StartsWith("\x1b[0m\x1b[2J" + std::string(testing::kMenuPicture)));
  // The version starts at column 37, after 36 others, and has 5 characters: 36 + 5 = 41. Stopping
  // here on a shorter row keeps substr(36) from throwing.
  ASSERT_GE(visit.row8.size(), 41u) << visit.row8;
  EXPECT_EQ(visit.row8.substr(36), "1.41.");
  // The high half of the attribute is the background, 1 for blue, and the low half the foreground,
  // A for light green.
  EXPECT_EQ(visit.version_attribute, 0x1A) << "light green on blue";
  EXPECT_EQ(visit.row20, "Note: Haggleport Is Operating In SysOp Mode.");
  // These look at the bytes as well as the finished screen: the overlays must be placed by cursor
  // position, row first, then column.
  EXPECT_THAT(visit.sent, HasSubstr("\x1b[8;37H1.41."));
  EXPECT_THAT(visit.sent, HasSubstr("\x1b[20;1HNote: Haggleport Is Operating In SysOp Mode."));
  EXPECT_THAT(visit.sent, Not(HasSubstr("SysOp Mode.\r\n"))) << "no new line after the note";
}

TEST(MainMenu, ShowsNoSysopNoteToOtherCallers) {
  DoorHome home;
  CallHarness call;
  call.AfterSeeing("1.41.").Caller("q");
  const MenuVisit visit = VisitMenu(home, call, false);
  EXPECT_EQ(visit.row8.substr(36), "1.41.");
  EXPECT_EQ(visit.row20, "");
}

TEST(MainMenu, QuietMenuShowsOnlyThePictureForTheRestOfTheCall) {
  DoorHome home;
  // The file needs some content to count; an empty one has no effect on the menu.
  home.Add("HGP-QIET.USR", "x");
  // Declared outside both visits because it stands for the state of the call, which outlasts a
  // single showing of the menu.
  bool quiet = false;
  {
    CallHarness call;
    // A quiet menu never sends the version, so the script has to wait for the picture instead.
    call.AfterSeeing("<menu picture>").Caller("q");
    const MenuVisit visit = VisitMenu(home, call, true, &quiet);
    EXPECT_EQ(visit.row8, "");
    EXPECT_EQ(visit.row20, "");
    EXPECT_THAT(visit.sent, Not(HasSubstr("1.41.")));
    EXPECT_TRUE(quiet);
  }
  // Gone from the home, but the call stays quiet.
  home.Remove("HGP-QIET.USR");
  CallHarness call;
  call.AfterSeeing("<menu picture>").Caller("q");
  // The flag goes in as true from the first visit. With the file removed, it is the only thing
  // left that can keep the version off the screen.
  EXPECT_THAT(VisitMenu(home, call, true, &quiet).sent, Not(HasSubstr("1.41.")));
}

TEST(MainMenu, AnEmptyQuietFileIsDeletedAndCountsForNothing) {
  DoorHome home;
  home.Add("HGP-QIET.USR", "");
  CallHarness call;
  call.AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(VisitMenu(home, call, false).row8.substr(36), "1.41.");
  EXPECT_FALSE(home.Has("HGP-QIET.USR"));
}

TEST(MainMenu, AMissingPictureIsNamedInFullAndTheKeysStillWork) {
  DoorHome home;
  home.Remove("HGP-MENU.ANS");
  CallHarness call;
  call.AfterSeeing("1.41.").Caller("h");
  const MenuVisit visit = VisitMenu(home, call, false);
  // The message joins the home directory as DoorCall holds it and the file name with a backslash,
  // whatever the host's own path looks like. The clear still comes first, and the version is still
  // laid on the screen afterwards, or the script would not go on to type "h".
  EXPECT_THAT(visit.sent, ::testing::StartsWith(
                              "\x1b[0m\x1b[2JFile Not Found: /SRV/BBS/HGPORT\\HGP-MENU.ANS\r\n"));
  EXPECT_EQ(visit.next.id, NextScreen::Id::kHelp);
}

TEST(MainMenu, KeysOfScreensNotOpenYetSaySoAndTheMenuComesBack) {
  for (const char* key : {"a", "V", "d", "C"}) {
    DoorHome home;
    platform::Files files = home.FilesIn();
    CallerRecord caller = CallerNamed("Jane Doe");
    CallHarness call;
    // The second wait for the version is met only if the menu is drawn again after the key, so "q"
    // cannot be taken by the first menu.
    call.AfterSeeing("1.41.").Caller(key).AfterSeeing("1.41.").Caller("q");
    EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal) << key;
    EXPECT_EQ(Count(call.sent(), "<menu picture>"), 2u) << key;
    // The first note is compared with the last menu picture: the caller must be told before the
    // menu is redrawn, not after it.
    const size_t note = call.sent().find("\r\nThat part of Haggleport is not open yet.\r\n");
    ASSERT_NE(note, std::string::npos) << key;
    EXPECT_LT(note, call.sent().rfind("<menu picture>")) << key;
  }
}

TEST(HelpScreen, IsSentOverTheMenuAndEnterBringsTheMenuBack) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  CallHarness call;
  // Two letters are typed into a field that holds one. Only a single "z" appears in the bytes
  // expected below, so the second is dropped and Enter still ends the field.
  call.AfterSeeing("1.41.").Caller("h").AfterSeeing("<help picture>").Caller("zz\r");
  call.AfterSeeing("1.41.").Caller("q");

  // The whole call runs here, not just the menu, because the return from the help screen to the
  // menu is part of what is tested.
  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // No clear before the help picture; an invisible field of one waits for Enter.
  EXPECT_THAT(call.sent(), HasSubstr("1.41." + std::string(testing::kHelpPicture) +
                                     "\x1b[0m\x1b[30m \x1b[1Dz\x1b[1m\x1b[32m\x1b[44m\r\n"));
  EXPECT_EQ(Count(call.sent(), "<menu picture>"), 2u);
}

TEST(ExitScreen, ShowsItsPictureWaitsForEnterAndSaysGoodbye) {
  DoorHome home;
  home.Add("HGP-EXIT.ANS", testing::kExitPicture);
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  CallHarness call;
  call.AfterSeeing("1.41.").Caller("q").AfterSeeing("Enter: ").Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  const std::string sent = call.sent();
  // The search includes the reset and clear, so it finds the exit picture only where the screen
  // was wiped just before it.
  const size_t exit = sent.find("\x1b[0m\x1b[2J<exit picture>");
  ASSERT_NE(exit, std::string::npos) << sent;
  // The field is left empty this time, so no letter stands between the step back over the blank
  // and the return to white. The goodbye follows a second clear.
  EXPECT_THAT(
      sent.substr(exit),
      ::testing::StartsWith(
          "\x1b[0m\x1b[2J<exit picture>\r\nEnter: \x1b[30m \x1b[1D"
          "\x1b[37m\r\n\x1b[0m\x1b[2J"
          "\r\n Haggleport Version 1.41.\r\n\r\n Please Wait While The BBS Reloads...\r\n"));
  // One second's pause before the door is left.
  EXPECT_GE(call.ElapsedSeconds() - static_cast<double>(call.WaitedTicksWhenSent(
                                        " Please Wait While The BBS Reloads...")) /
                                        18.2,
            0.9);
}

TEST(MainMenu, ACallerWhoHangsUpAtTheMenuIsLetGoAtOnce) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  CallHarness call;
  call.AfterSeeing("1.41.").DropCarrier();

  // The reason must be the lost carrier, not a normal end, and the limit on the time below shows
  // that the menu does not sit waiting for a key that cannot come.
  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kCarrierLost);
  EXPECT_LT(call.ElapsedSeconds(), 5.0);
}

// Screen files reach the caller as they stand.
struct ScreenCase {
  // Used as the last part of the test's name, so it may hold only letters and digits.
  const char* name;
  std::string file;
  std::string sent;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenFiles : public ::testing::TestWithParam<ScreenCase> {};

// The file is stored as PIC.ANS and asked for as pic.ans, so the lookup must ignore case. The
// message for a missing file repeats the name as it was asked for.
TEST_P(ScreenFiles, AreSentAsTheyStand) {
  DoorHome home;
  home.Add("PIC.ANS", GetParam().file);
  platform::Files files = home.FilesIn();
  CallHarness call;
  std::string sent;
  call.RunKit([&](doorkit::DoorKit& kit) {
    call.ClearSent();
    ShowScreenFile(kit, files, "/SRV/BBS/HGPORT\\pic.ans");
    sent = call.sent();
  });
  EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFiles,
    ::testing::Values(
        ScreenCase{"CrLfLinesByteForByte", "\x1b[1;33mA\r\n\r\n\xdb\xdb\r\n",
                   "\x1b[1;33mA\r\n\r\n\xdb\xdb\r\n"},
        // AVATAR arguments may be a lone CR or LF: they stay inside their line.
        ScreenCase{"LoneCrAndLfStayInTheLine", "\x19\r\x05x\ny\r\n", "\x19\r\x05x\ny\r\n"},
        ScreenCase{"ALastLineGetsItsEnding", "top\r\nbottom", "top\r\nbottom\r\n"},
        ScreenCase{"AnEmptyFileIsNotThere", "", "File Not Found: /SRV/BBS/HGPORT\\pic.ans\r\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Opened as binary so that no line ending is changed on the way in. ASSERT cannot be used in a
// function that returns a value; a file that does not open is reported here and read as empty, and
// the caller's own check on the size then ends the test.
std::string CorpusFile(const std::string& relative) {
  std::ifstream in(std::string(HGP_CORPUS_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream read;
  read << in.rdbuf();
  return read.str();
}

// Art with a comment block: ^Z, "COMNT" and one 64-byte line, then the record.
std::string ArtWithComment() {
  // 7 + 121 = 128 bytes, the full length of a record.
  std::string record = "SAUCE00" + std::string(121, ' ');
  // Offset 104 holds the number of comment lines, which is how the start of the comment block can
  // be found from the end of the file.
  record[104] = 1;
  // COMNT is a string of its own because "C" is a hexadecimal digit: written straight after \x1a
  // it would be read as part of the escape. The art does not end in a new line, so this case also
  // needs the ending added.
  return "\x1b[1;31mtitle\r\nend\x1a" + std::string("COMNT") + std::string(64, 'c') + record;
}

TEST(ScreenFiles, ASauceRecordIsNeverSent) {
  for (const std::string& bytes : {CorpusFile("ansi/ansilove/bs-ansilove.ans"),
                                   CorpusFile("ansi/scene/FILE_ID.ANS"), ArtWithComment()}) {
    // The record is the file's last 128 bytes; comment lines, if any, come before it,
    // and the ^Z that ends the art before those.
    ASSERT_GE(bytes.size(), 129u);
    const size_t record = bytes.size() - 128;
    ASSERT_EQ(bytes.substr(record, 7), "SAUCE00");
    // Through an unsigned type, since a plain char may be signed and a count above 127 would turn
    // negative.
    const auto comments = static_cast<uint8_t>(bytes[record + 104]);
    // Steps back from the record over the comment block, if there is one, and then over the ^Z. In
    // ArtWithComment the record starts at 87, so 87 - (5 + 64) - 1 = 17, the length of the art.
    // Without comments it is just the byte before the record.
    const size_t metadata = record - (comments > 0 ? 5 + 64u * comments : 0) - 1;
    ASSERT_EQ(bytes[metadata], '\x1a');
    std::string art = bytes.substr(0, metadata);
    // ShowScreenFile ends the last line itself when the file does not, so the expected bytes need
    // the same ending.
    if (!art.ends_with("\r\n")) art += "\r\n";

    DoorHome home;
    home.Add("ART.ANS", bytes);
    platform::Files files = home.FilesIn();
    CallHarness call;
    std::string sent;
    call.RunKit([&](doorkit::DoorKit& kit) {
      call.ClearSent();
      ShowScreenFile(kit, files, "ART.ANS");
      sent = call.sent();
    });
    EXPECT_EQ(sent.size(), art.size());
    // Compared inside EXPECT_TRUE so that a failure does not print the whole of the binary art;
    // the sizes are checked first to give a first hint.
    EXPECT_TRUE(sent == art) << "the art differs from the file's own bytes";
    EXPECT_EQ(sent.find("SAUCE00"), std::string::npos);
    EXPECT_EQ(sent.find("COMNT"), std::string::npos);
  }
}

}  // namespace
}  // namespace hgp::startup
