// Posting an advert: the file it writes to the byte, the price rule, the description's
// one to ten lines, the redraws over the answers' fields, and every way it is abandoned.
#include "adverts/post_advert_screen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call/door_home.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::adverts {
namespace {

using call::NextScreen;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenRig;

// A posting screen that leaves the cursor at the start of row 4, as the door's own does.
constexpr std::string_view kAddPicture = "\x1b[2J\x1b[1;1H<add picture>\r\n\r\n\r\n";
constexpr std::string_view kLinePicture = "<line picture>\r\n";

// Gives the door two areas and the pictures for the posting and its description. HGP-AREA.ANS is
// left out, so the area choice opens with the notice that it was not found.
void MakeHome(ScreenRig& rig) {
  rig.home.Add("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  rig.home.Add("HGP-ADD.ANS", kAddPicture);
  rig.home.Add("HGP-LINE.ANS", kLinePicture);
}

// Queues the keys and runs the screen to its end, returning the screen it leads to. Anything a
// test needs in place, such as earlier adverts or the clock, must be set before this call.
std::optional<NextScreen> Post(ScreenRig& rig, std::string_view keys) {
  MakeHome(rig);
  rig.Types(keys);
  // The caller stays on the line through the pauses that follow.
  for (int wait = 0; wait < 4; ++wait) rig.Types("");
  return rig.Run(PostAdvertScreen);
}

// A failed listing is reported here, so an empty result does mean that ADDS exists and holds no
// file.
std::vector<std::string> AddsNames(ScreenRig& rig) {
  std::vector<std::string> names;
  EXPECT_EQ(rig.home.host().ListDirectory(rig.home.PathOf("ADDS"), names), 0);
  return names;
}

// Area 2 already holds 001 and 002, so the advert becomes _002_003.ADD with 3 as its second line.
// The alias is stored in capitals, and item and price lose their outer blanks. The description
// line of two blanks is kept as typed, because only an empty line ends the description.
TEST(PostAdvert, WritesTheAdvertUnderTheAreasNextNumberAndSaysSo) {
  ScreenRig rig("jane Doe");
  rig.caller.CallerNumber = "042";
  rig.wall_clock.now = {2031, 1, 2, 9, 5, 0};
  rig.home.Add("ADDS/_002_001.ADD", "x\r\n");
  rig.home.Add("ADDS/_002_002.ADD", "x\r\n");
  EXPECT_EQ(Post(rig, "2\r  Sofa, large \r 25 ONO \rBlue, three seats.\r  \r\r"),
            NextScreen(call::MainMenu{}));
  EXPECT_EQ(rig.home.Contents("ADDS/_002_003.ADD"),
            "01-02-2031\r\n3\r\nJANE DOE\r\n042\r\nSofa, large\r\n$25 ONO\r\n"
            "Blue, three seats.\r\n  \r\n");
  EXPECT_THAT(rig.sent(), EndsWith("\x1b[59D\x1b[0m\x1b[37m\r\n\r\n\x1b[36mSaving Advert...\r\n"
                                   "\r\nAdvert Saved!\r\n"));
  // Both pauses follow the first message, one second each, so 2.0 is their sum; only the last
  // pause follows the second message.
  EXPECT_NEAR(rig.SecondsAfter("Saving Advert...\r\n"), 2.0, 0.15) << "a second after each";
  EXPECT_NEAR(rig.SecondsAfter("Advert Saved!\r\n"), 1.0, 0.1);
}

// Both fields run from column 18 to 79, which is 62 cells. Sofa takes 4 and leaves 58 blanks, and
// $25 takes 3 and leaves 59. The price is redrawn with the dollar sign it will be stored with.
TEST(PostAdvert, RedrawsTheItemAndPriceOverTheirFieldsAndAsksTheDescription) {
  ScreenRig rig;
  Post(rig, "1\rSofa\r25\rBlue.\r\r");
  // Each answer written again in grey from column 18, as far as its field went.
  EXPECT_THAT(rig.sent(), HasSubstr("\x1b[4;18H\x1b[0m\x1b[37mSofa" + std::string(58, ' ') +
                                    "\r\n\x1b[1m\x1b[33mPrice Of Item..: \x1b[0m\x1b[37m"
                                    "\x1b[44m$ "));
  EXPECT_THAT(rig.sent(), HasSubstr("\x1b[5;18H\x1b[40m$25" + std::string(59, ' ') + "\r\n" +
                                    std::string(kLinePicture) +
                                    "\r\nStart Your Advert Below. Enter A Blank Line To Save "
                                    "Your Advert.\r\n\r\nLine 01/10: \x1b[1m\x1b[33m\x1b[44m"));
  EXPECT_EQ(rig.Row(4), "Name Of Item...: Sofa");
  EXPECT_EQ(rig.Row(5), "Price Of Item..: $25");
  // Checks the drawn cells as well as the bytes: 0x07 is grey on black, so a cell still holding
  // the entry field's blue background would fail.
  for (int column = 18; column <= 79; ++column) {
    EXPECT_EQ(rig.screen().At(4, column).attribute, 0x07) << "the item's field, column " << column;
  }
  EXPECT_EQ(rig.screen().At(5, 79).attribute, 0x07) << "the price's field";
}

// With 62 characters in 62 cells there are no blanks to add, so CR LF must follow the text
// directly. The empty price then abandons the advert, after the redraw this test looks for.
TEST(PostAdvert, AnItemFillingItsFieldIsRedrawnWithNoBlanksAfterIt) {
  ScreenRig rig;
  const std::string item(62, 'w');
  Post(rig, "1\r" + item + "\r\r");
  EXPECT_THAT(rig.sent(), HasSubstr("\x1b[4;18H\x1b[0m\x1b[37m" + item + "\r\n"));
}

struct PriceCase {
  std::string typed;
  std::string stored;  // empty: the advert is abandoned
};

// GoogleTest calls this to name a failing case; the quotes PrintToString adds keep empty and
// all-blank prices visible.
void PrintTo(const PriceCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.typed);
}

class Prices : public ::testing::TestWithParam<PriceCase> {};

// Each case types a full set of answers, so only the price can decide whether a file is written.
// An abandoned advert leaves the description keys unused.
TEST_P(Prices, AreStoredWithOneDollarOrAbandonTheAdvert) {
  ScreenRig rig;
  EXPECT_EQ(Post(rig, "1\rSofa\r" + GetParam().typed + "\rBlue.\r\r"),
            NextScreen(call::MainMenu{}));
  if (GetParam().stored.empty()) {
    EXPECT_THAT(AddsNames(rig), ::testing::IsEmpty());
    // Not a word: the price's own line is the last thing sent.
    EXPECT_THAT(rig.sent(), EndsWith("\x1b[61D" + GetParam().typed + "\r\n"));
    EXPECT_THAT(rig.sent(), Not(HasSubstr("Line 01/10")));
  } else {
    EXPECT_THAT(rig.home.Contents("ADDS/_001_001.ADD"),
                HasSubstr("\r\nSofa\r\n" + GetParam().stored + "\r\nBlue.\r\n"));
  }
}

// The accepted rows have a digit from 1 to 9 first, once outer blanks and at most one dollar sign
// are set aside. So 0.50 and .50 are refused, and $$5 fails on its second dollar sign.
INSTANTIATE_TEST_SUITE_P(
    Table, Prices,
    ::testing::Values(PriceCase{"25", "$25"}, PriceCase{"$25", "$25"},
                      PriceCase{"25 ONO", "$25 ONO"}, PriceCase{"1,200", "$1,200"},
                      PriceCase{"  $9.99  ", "$9.99"}, PriceCase{"0.50", ""}, PriceCase{"Free", ""},
                      PriceCase{"$$5", ""}, PriceCase{".50", ""}, PriceCase{"-5", ""},
                      PriceCase{"$", ""}, PriceCase{"", ""}, PriceCase{"   ", ""}));

TEST(PostAdvert, TenLinesSaveAtOnceWithNoEleventhQuestion) {
  ScreenRig rig;
  std::string keys = "1\rSofa\r25\r";
  // No empty line follows the tenth, so the save must come from reaching the limit.
  for (int line = 1; line <= 10; ++line) keys += "line " + std::to_string(line) + "\r";
  Post(rig, keys);
  EXPECT_THAT(rig.sent(), HasSubstr("Line 10/10: "));
  EXPECT_THAT(rig.sent(), Not(HasSubstr("Line 11/10")));
  const std::string advert = rig.home.Contents("ADDS/_001_001.ADD");
  EXPECT_THAT(advert, EndsWith("\r\nline 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n"
                               "line 7\r\nline 8\r\nline 9\r\nline 10\r\n"));
}

// The empty answer ends the description and is not stored itself: the file stops at the third line
// and question 05 is not asked.
TEST(PostAdvert, AnEmptyFourthLineSavesThree) {
  ScreenRig rig;
  Post(rig, "1\rSofa\r25\rone\rtwo\rthree\r\r");
  EXPECT_THAT(rig.home.Contents("ADDS/_001_001.ADD"), EndsWith("$25\r\none\r\ntwo\r\nthree\r\n"));
  EXPECT_THAT(rig.sent(), Not(HasSubstr("Line 05/10")));
}

// Each case stops one question further on, and a fresh rig keeps one case's files and output out
// of the next.
TEST(PostAdvert, EveryEmptyAnswerGoesBackToTheMenuWritingNothing) {
  struct Case {
    const char* what;
    std::string keys;
    std::string last_question;
  };
  const Case cases[] = {
      {"no area", "\r", "Select Area: "},
      {"no item", "1\r\r", "Name Of Item...: "},
      {"an item of blanks", "1\r    \r", "Name Of Item...: "},
      {"no description", "1\rSofa\r25\r\r", "Line 01/10: "},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    EXPECT_EQ(Post(rig, c.keys), NextScreen(call::MainMenu{})) << c.what;
    EXPECT_THAT(AddsNames(rig), ::testing::IsEmpty()) << c.what;
    const size_t asked = rig.sent().rfind(c.last_question);
    // This must stop the test, since substr would throw if the question had not been sent.
    ASSERT_NE(asked, std::string::npos) << c.what;
    EXPECT_THAT(rig.sent().substr(asked), Not(HasSubstr("Saving"))) << c.what;
  }
}

// The empty area answer ends the run early; the match from the first byte proves that the colour
// reset and the clear come before anything the area choice sends.
TEST(PostAdvert, ClearsTheScreenBeforeTheAreaChoice) {
  ScreenRig rig;
  Post(rig, "\r");
  EXPECT_THAT(rig.sent(), ::testing::StartsWith("\x1b[0m\x1b[2J\x1b[HFile Not Found: "
                                                "/SRV/BBS/HGPORT\\HGP-AREA.ANS\r\n"));
}

}  // namespace
}  // namespace hgp::adverts
