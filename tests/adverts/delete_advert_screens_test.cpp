// Deleting adverts from the browse and by number: who may, what each refusal shows and
// writes to the log, and the entries that name no advert.
#include "adverts/delete_advert_screens.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "adverts/refused_delete_log.hpp"
#include "support/call/door_home.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::adverts {
namespace {

using call::NextScreen;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenRig;

constexpr std::string_view kDenied = "You Do Not Own This Advert. Delete Access Is Denied.\r\n";
// Stands for the contents of HGP-KILL.ANS, so a test can find in the output where the picture was
// sent.
constexpr std::string_view kKillPicture = "<kill picture>\r\n";
// The time and date are those the rig's clock starts with. A test that moves the clock has to
// build its own line.
const std::string kLogLine = "Jane Doe 14:00:00 05-17-2024 User Attempted To Delete Advert.\r\n";

// The alias on the third line is the one ownership is judged by. The other lines are the same for
// everyone, so two adverts made here differ in their poster alone.
std::string AdvertBy(std::string_view alias) {
  return "05-01-2024\r\n3\r\n" + std::string(alias) + "\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n";
}

// The caller stays on through the pauses.
void StayOn(ScreenRig& rig) {
  // Each empty batch lets one wait pass without a key and without the caller hanging up. They have
  // to be queued after the real keys, or they would be used up at the prompts.
  for (int wait = 0; wait < 4; ++wait) rig.Types("");
}

// Its walk is empty because the delete screen hands the browse back as it came. Any change to it
// would show in the comparison.
const call::Browse kBrowse{"001", {}};

// D at the browse with advert 3 of `shown_by` on screen, its file holding `now` (the
// same advert unless told; nothing: gone).
std::optional<NextScreen> DeleteOnScreen(ScreenRig& rig, std::string_view shown_by,
                                         std::optional<std::string> now = {}) {
  // `shown` is the text the caller had on screen and `now` is what the file holds at the moment of
  // the delete. An unset `now` copies `shown`, while an empty string is a value of its own and
  // means that no file is made.
  const std::string shown = AdvertBy(shown_by);
  if (!now) now = shown;
  if (!now->empty()) rig.home.Add("ADDS/_001_003.ADD", *now);
  StayOn(rig);
  return rig.Run([&](call::DoorCall& call) {
    return DeleteFromBrowseScreen(call, call::DeleteFromBrowse{kBrowse, 3, "_001_003.ADD", shown});
  });
}

TEST(DeleteFromBrowse, ThePosterInAnyCaseDeletesAndTheBrowseGoesOn) {
  // The advert's alias stays in capitals and the caller's name varies, so a match here depends on
  // letter case being ignored.
  for (const char* alias : {"JANE DOE", "jane doe", "Jane Doe"}) {
    ScreenRig rig(alias);
    EXPECT_EQ(DeleteOnScreen(rig, "JANE DOE"), NextScreen(kBrowse)) << alias;
    EXPECT_FALSE(rig.home.Has("ADDS/_001_003.ADD")) << alias;
    EXPECT_EQ(rig.sent(), "\r\nAdvert Deleted!\r\n") << alias;
    // One second on this path. The delete by number waits two after the same words.
    EXPECT_NEAR(rig.SecondsAfter("Advert Deleted!\r\n"), 1.0, 0.1) << alias;
    EXPECT_FALSE(rig.home.Has("!BADPASS.LOG")) << alias;
  }
}

TEST(DeleteFromBrowse, TheSysopDeletesAnotherCallersAdvertAndNothingIsLogged) {
  ScreenRig rig("John Smith");
  // The name does not match the poster, so it is the flag that permits the delete.
  rig.caller.SysopMode = true;
  EXPECT_EQ(DeleteOnScreen(rig, "JANE DOE"), NextScreen(kBrowse));
  EXPECT_FALSE(rig.home.Has("ADDS/_001_003.ADD"));
  EXPECT_EQ(rig.sent(), "\r\nAdvert Deleted!\r\n");
  EXPECT_FALSE(rig.home.Has("!BADPASS.LOG"));
}

TEST(DeleteFromBrowse, ARefusalClearsTheScreenBeepsTheCallerOnlyWaitsFourSecondsAndLogs) {
  // Blanks count on the browse's path: " JANE DOE" is not Jane Doe's.
  for (const char* line3 : {"JOHN ROE", " JANE DOE"}) {
    ScreenRig rig("Jane Doe");
    // An earlier entry is put in first to prove that a refusal appends to the log and does not
    // rewrite it.
    rig.home.Add("!BADPASS.LOG",
                 "Old Caller 09:00:00 05-16-2024 User Attempted To Delete Advert.\r\n");
    EXPECT_EQ(DeleteOnScreen(rig, line3), NextScreen(kBrowse)) << line3;
    EXPECT_TRUE(rig.home.Has("ADDS/_001_003.ADD")) << line3;
    EXPECT_EQ(rig.sent(), "\x1b[0m\x1b[2J\x1b[H" + std::string(kDenied) + "\a") << line3;
    EXPECT_EQ(rig.Row(1), "You Do Not Own This Advert. Delete Access Is Denied.");
    // Row 2 is where the cursor stands when the bell goes out. A bell drawn as a character would
    // leave a mark there.
    EXPECT_EQ(rig.screen().At(2, 1).character, ' ') << "the bell is not drawn locally";
    // Timed from the bell, the last byte sent, so the four seconds lie between it and the return
    // to the browse.
    EXPECT_NEAR(rig.SecondsAfter("\a"), 4.0, 0.1) << line3;
    EXPECT_EQ(rig.home.Contents("!BADPASS.LOG"),
              "Old Caller 09:00:00 05-16-2024 User Attempted To Delete Advert.\r\n" + kLogLine)
        << "one line added, the rest kept";
  }
}

// The advert on screen was deleted on another node since, and another may have its
// number by now: whoever presses D, nothing is deleted or logged.
TEST(DeleteFromBrowse, AnAdvertGoneOrReplacedSinceItWasShownIsNotFound) {
  struct Case {
    const char* caller;
    bool sysop;
    std::string now;  // empty: gone
  };
  // The file must equal the shown text exactly: one added line makes even the poster's own advert
  // count as gone. The check comes before ownership, since Ann Other gets "Not Found" and no
  // refusal or log entry. She also cannot delete the new file, though it is hers, because it is
  // not the advert she was looking at.
  const Case cases[] = {
      {"Jane Doe", false, ""},
      {"Jane Doe", false, AdvertBy("JOHN ROE")},
      {"Jane Doe", false, AdvertBy("JANE DOE") + "Changed.\r\n"},
      {"John Smith", true, ""},
      {"John Smith", true, AdvertBy("JOHN ROE")},
      {"Ann Other", false, ""},
      {"Ann Other", false, AdvertBy("ANN OTHER")},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.caller) + (c.now.empty() ? ", gone" : ", replaced");
    ScreenRig rig(c.caller);
    rig.caller.SysopMode = c.sysop;
    EXPECT_EQ(DeleteOnScreen(rig, "JANE DOE", c.now), NextScreen(kBrowse)) << what;
    EXPECT_EQ(rig.sent(), "\r\nThat Advert Was Not Found.\r\n") << what;
    EXPECT_NEAR(rig.SecondsAfter("Not Found.\r\n"), 4.0, 0.1) << what;
    // Where a new file has taken the number, it must survive untouched.
    if (!c.now.empty()) {
      EXPECT_EQ(rig.home.Contents("ADDS/_001_003.ADD"), c.now) << what;
    }
    EXPECT_FALSE(rig.home.Has("!BADPASS.LOG")) << what;
  }
}

TEST(RefusedDeleteLog, NamesTheCallerTheTimeAndTheDate) {
  // The fields are year, month, day, hour, minute and second. Values below ten get a leading zero,
  // as in 09:05:07, and month comes before day. The line has no CRLF here; it has one in the log
  // file.
  EXPECT_EQ(RefusedDeleteLine("Jane Doe", {2024, 12, 3, 9, 5, 7}),
            "Jane Doe 09:05:07 12-03-2024 User Attempted To Delete Advert.");
}

// ---- By number ----

struct ByNumber {
  // Empty if the call ended before the screen was done.
  std::optional<NextScreen> next;
  std::string after_question;  // what was sent after the number's question
};

ByNumber DeleteByNumber(ScreenRig& rig, std::string_view entry) {
  rig.home.Add("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  rig.home.Add("HGP-KILL.ANS", kKillPicture);
  // The 2 answers the area question and picks "Wanted", so the adverts of this path are files
  // beginning _002_. The entry then answers the question for the number.
  rig.Types("2\r" + std::string(entry) + "\r");
  StayOn(rig);
  ByNumber result;
  result.next = rig.Run(DeleteByNumberScreen);
  constexpr std::string_view kQuestion = "Enter Number Of Advert To Delete (Eg: 01): ";
  const size_t asked = rig.sent().find(kQuestion);
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and the function goes on.
  EXPECT_NE(asked, std::string::npos);
  // Without this check a missing question would give npos plus the length, which wraps round to a
  // small offset, and `after_question` would hold an arbitrary tail of the output.
  if (asked != std::string::npos)
    result.after_question = rig.sent().substr(asked + kQuestion.size());
  return result;
}

// The question's field of three in grey on black, the entry echoed, the colour back to
// the white the area's question left, and the line ended.
std::string Answered(std::string_view entry) {
  // The three blanks paint the field, and the cursor then goes back three cells to its start. The
  // entry is echoed as typed, so " 1 " appears with its blanks.
  return "\x1b[0m\x1b[37m   \x1b[3D" + std::string(entry) + "\x1b[1m\x1b[37m\r\n";
}

TEST(DeleteByNumber, AsksAfterTheAreaAndTheKillScreen) {
  ScreenRig rig;
  rig.home.Add("ADDS/_002_001.ADD", AdvertBy("JANE DOE"));
  DeleteByNumber(rig, "1");
  EXPECT_THAT(rig.sent(), Not(::testing::StartsWith("\x1b[0m\x1b[2J\x1b[H"))) << "no clear first";
  // The colour code and CRLF before the picture are the end of the area question, so the picture
  // follows the answer directly with no clear between them.
  EXPECT_THAT(rig.sent(), HasSubstr("\x1b[40m\r\n" + std::string(kKillPicture) +
                                    "Enter Number Of Advert To Delete (Eg: 01): "));
}

TEST(DeleteByNumber, AnyFormOfTheNumberDeletesThePostersAdvertAndTheMenuFollows) {
  for (const char* entry : {"1", "01", "001", " 1 "}) {
    ScreenRig rig("jane doe");
    // Blanks round the alias are ignored here, and letter case too. On the browse's path a leading
    // blank is enough for a refusal.
    rig.home.Add("ADDS/_002_001.ADD", AdvertBy(" JANE DOE "));
    const ByNumber deleted = DeleteByNumber(rig, entry);
    EXPECT_EQ(deleted.next, NextScreen(call::MainMenu{})) << entry;
    EXPECT_FALSE(rig.home.Has("ADDS/_002_001.ADD")) << entry;
    EXPECT_EQ(deleted.after_question, Answered(entry) + "\r\n\r\nAdvert Deleted!\r\n") << entry;
    EXPECT_NEAR(rig.SecondsAfter("Advert Deleted!\r\n"), 2.0, 0.1) << entry;
  }
}

TEST(DeleteByNumber, AnAdvertPast200IsDeletedThoughNeverBrowsed) {
  ScreenRig rig("Jane Doe");
  // Three digits fill the whole field. The test looks at the file alone, as the wording is covered
  // above.
  rig.home.Add("ADDS/_002_201.ADD", AdvertBy("JANE DOE"));
  DeleteByNumber(rig, "201");
  EXPECT_FALSE(rig.home.Has("ADDS/_002_201.ADD"));
}

TEST(DeleteByNumber, ARefusalNeitherClearsNorBeepsWaitsTwoSecondsAndLogs) {
  ScreenRig rig("Jane Doe");
  rig.home.Add("ADDS/_002_004.ADD", AdvertBy("JOHN ROE"));
  const ByNumber refused = DeleteByNumber(rig, "4");
  EXPECT_EQ(refused.next, NextScreen(call::MainMenu{}));
  EXPECT_TRUE(rig.home.Has("ADDS/_002_004.ADD"));
  // The text has neither the clear in front nor the bell behind that the browse's refusal has.
  EXPECT_EQ(refused.after_question, Answered("4") + "\r\n\r\n" + std::string(kDenied));
  EXPECT_NEAR(rig.SecondsAfter(kDenied), 2.0, 0.1);
  // There was no log before, so the first refusal also creates it.
  EXPECT_EQ(rig.home.Contents("!BADPASS.LOG"), kLogLine);
  // A second refusal adds a second line.
  ScreenRig again("Jane Doe");
  // Moving the home takes the advert and the log along, so the second run meets what the first one
  // left.
  again.home = std::move(rig.home);
  // Half a minute later, so that the second line can be told from the first.
  again.wall_clock.now.second = 30;
  DeleteByNumber(again, "004");
  EXPECT_EQ(again.home.Contents("!BADPASS.LOG"),
            kLogLine + "Jane Doe 14:00:30 05-17-2024 User Attempted To Delete Advert.\r\n");
}

TEST(DeleteByNumber, TheSysopDeletesAnyAdvertAndLogsNothing) {
  ScreenRig rig("John Smith");
  rig.caller.SysopMode = true;
  rig.home.Add("ADDS/_002_004.ADD", AdvertBy("JOHN ROE"));
  EXPECT_EQ(DeleteByNumber(rig, "4").after_question, Answered("4") + "\r\n\r\nAdvert Deleted!\r\n");
  EXPECT_FALSE(rig.home.Has("ADDS/_002_004.ADD"));
  EXPECT_FALSE(rig.home.Has("!BADPASS.LOG"));
}

TEST(DeleteByNumber, AFileTooShortToNameItsPosterIsTheSysopsAloneToDelete) {
  ScreenRig caller("Jane Doe");
  // Two lines, so there is no third line to hold an alias. No caller's name can match, and the
  // refusal is the usual one.
  caller.home.Add("ADDS/_002_004.ADD", "05-01-2024\r\n4\r\n");
  EXPECT_THAT(DeleteByNumber(caller, "4").after_question, EndsWith(kDenied));
  EXPECT_TRUE(caller.home.Has("ADDS/_002_004.ADD"));

  // The same file with the sysop flag set: the missing alias does not stand in the way.
  ScreenRig sysop("John Smith");
  sysop.caller.SysopMode = true;
  sysop.home.Add("ADDS/_002_004.ADD", "05-01-2024\r\n4\r\n");
  EXPECT_THAT(DeleteByNumber(sysop, "4").after_question, EndsWith("Advert Deleted!\r\n"));
  EXPECT_FALSE(sysop.home.Has("ADDS/_002_004.ADD"));
}

TEST(DeleteByNumber, EntriesThatNameNoAdvert) {
  struct Case {
    std::string entry;
    bool told;  // "That Advert Was Not Found.", or nothing at all
  };
  // Two groups: nothing entered, zeros and text that starts with a letter end in silence. Entries
  // that start with a number but are not plain digits, such as 1x or 1.0, are told "Not Found".
  // Advert 1 exists and must survive them, so reading is stricter here than for an area, where 7x
  // picks area 7.
  const Case cases[] = {
      {"", false},  {"0", false}, {"000", false}, {"abc", false}, {"x1", false}, {"7", true},
      {"-1", true}, {"1x", true}, {"+1", true},   {"1.0", true},  {"1 1", true},
  };
  for (const Case& c : cases) {
    ScreenRig rig("Jane Doe");
    rig.home.Add("ADDS/_002_001.ADD", AdvertBy("JANE DOE"));
    // Makes the entry 7 a real test: the number exists, but in area 1, and the caller chose area
    // 2.
    rig.home.Add("ADDS/_001_007.ADD", AdvertBy("JANE DOE"));  // another area's 7
    const ByNumber answer = DeleteByNumber(rig, c.entry);
    EXPECT_EQ(answer.next, NextScreen(call::MainMenu{})) << c.entry;
    EXPECT_TRUE(rig.home.Has("ADDS/_002_001.ADD")) << c.entry;
    EXPECT_FALSE(rig.home.Has("!BADPASS.LOG")) << c.entry;
    if (c.told) {
      EXPECT_EQ(answer.after_question, Answered(c.entry) + "\r\nThat Advert Was Not Found.\r\n")
          << c.entry;
      EXPECT_NEAR(rig.SecondsAfter("Not Found.\r\n"), 4.0, 0.1) << c.entry;
    } else {
      // An exact match on the echoed answer, so any message after it would fail the case.
      EXPECT_EQ(answer.after_question, Answered(c.entry)) << c.entry;
    }
  }
}

}  // namespace
}  // namespace hgp::adverts
