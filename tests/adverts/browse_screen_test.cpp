// Browsing: one advert drawn to the byte, the keys at its prompt, the order adverts come
// in, and the end of the list.
#include "adverts/browse_screen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "call/door_call.hpp"
#include "support/call/door_home.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::adverts {
namespace {

using call::NextScreen;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenRig;

// Exactly 80 characters, a full row on an 80-column screen, so the blue background forms a bar
// without padding.
constexpr std::string_view kPrompt =
    "(R) Reply To Advert, (N) Next Advert, (D)elete Advert, (S/Q) Quit To Main Menu: ";

// Builds an advert file: six fixed lines (date, number, alias, 002, item, price) and then the
// description. The number line is 1 whatever the file is called. An empty description leaves just
// the six lines, which ends a browse.
std::string Advert(std::string_view item, std::string_view description) {
  return "05-01-2024\r\n1\r\nJOHN ROE\r\n002\r\n" + std::string(item) + "\r\n$5\r\n" +
         std::string(description);
}

// One step of a browse of `area`, from its start or as `walk` has it.
std::optional<NextScreen> Browse(ScreenRig& rig, std::string_view area = "001",
                                 const call::RecordWalk& walk = {}) {
  // The result is empty when the call ended before the screen chose what comes next. With the
  // default `walk` the browse starts at the area's beginning.
  return rig.Run([&](call::DoorCall& call) {
    return BrowseScreen(call, call::Browse{std::string(area), walk});
  });
}

// The walk after one step that listed `listed` and showed the first of them.
call::RecordWalk AfterShowing(std::vector<call::RecordWalk::Listed> listed) {
  call::RecordWalk walk;
  // The order matters: the listing has to be in place before TakeNext can give its first entry,
  // and Pass then marks that entry's number as done. `listed` must therefore hold at least one
  // advert.
  walk.NewListing(std::move(listed));
  walk.Pass(walk.TakeNext()->number);
  return walk;
}

TEST(BrowseScreen, DrawsTheAdvertWithItsBarsAndLabels) {
  ScreenRig rig;
  rig.home.Add("ADDS/_001_003.ADD",
               "05-17-2024\r\n3\r\nJANE DOE\r\n001\r\nSofa, Large\r\n$25 ONO\r\n"
               "Blue, three seats.\r\n\r\nCollect only.\r\n");
  // This key does nothing at the prompt, so the prompt stays the last thing sent. The step's
  // result is not looked at, just its drawing.
  rig.Types("x");
  Browse(rig);
  // The 91 blanks are more than a row of 80: the last eleven run on to row 2 in grey, where the
  // sixteen characters of the date label cover them. The cursor is then sent to row 1 to write the
  // advert's number over the bar. The lower bar is 19 characters of text and 61 blanks, again 80.
  const std::string expected =
      "\x1b[0m\x1b[2J\x1b[HSearching For Adverts...\r\n"
      "\x1b[0m\x1b[2J\x1b[H\x1b[34m\x1b[47m" +
      std::string(91, ' ') +
      "\r\n"
      "\x1b[1;1H#3 <-- Advert ID Number.\r\n"
      "\x1b[1m\x1b[32m\x1b[40mDate Posted...: \x1b[0m\x1b[37m05-17-2024\r\n"
      "\x1b[1m\x1b[32mUsers Alias...: \x1b[0m\x1b[37mJANE DOE\r\n"
      "\x1b[1m\x1b[32mName Of Item..: \x1b[0m\x1b[37mSofa, Large\r\n"
      "\x1b[1m\x1b[32mPrice Of Item.: \x1b[0m\x1b[37m$25 ONO\r\n"
      "\x1b[1m\x1b[37m\x1b[44mAdvert Information:" +
      std::string(61, ' ') +
      "\r\n"
      "\x1b[0m\x1b[37mBlue, three seats.\r\n"  // the empty line between is not shown
      "Collect only.\r\n"
      "\r\n"
      "\x1b[1m\x1b[37m\x1b[44m" +
      std::string(kPrompt) + "\x1b[0m\x1b[37m";
  EXPECT_EQ(rig.sent(), expected);
  EXPECT_EQ(rig.Row(2), "Date Posted...: 05-17-2024");
  // In 0x71 the 7 is the grey background and the 1 the blue text.
  EXPECT_EQ(rig.screen().At(1, 1).attribute, 0x71) << "blue on grey";
  EXPECT_EQ(rig.screen().At(2, 1).attribute, 0x0A) << "the label in green";
  // The labels are sixteen characters wide, so the value starts in column 17.
  EXPECT_EQ(rig.screen().At(2, 17).attribute, 0x07) << "the value in grey";
}

// Keys typed at one advert and the screen the browse must hand over to, compared whole with
// everything it carries.
struct KeyCase {
  std::string keys;  // typed at the advert's prompt
  NextScreen next;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.keys);
}

class BrowseKeys : public ::testing::TestWithParam<KeyCase> {};

// Shared by the file on disk and the expected delete request, because D hands on the file's full
// text along with its name.
const std::string kNine = Advert("Lamp", "Works.\r\n");

TEST_P(BrowseKeys, HandTheAdvertOnOrLeaveTheBrowse) {
  ScreenRig rig;
  rig.home.Add("ADDS/_004_009.ADD", kNine);
  rig.Types(GetParam().keys);
  EXPECT_EQ(Browse(rig, "004"), GetParam().next);
  // Keys that do nothing draw nothing: the prompt is the last thing sent.
  EXPECT_THAT(rig.sent(), EndsWith(std::string(kPrompt) + "\x1b[0m\x1b[37m"));
}

// The browse as it stands once advert 9 has been shown. Reply and delete carry this same state, so
// coming back from them goes on after 9 and does not show it again.
const call::Browse kAfterNine{"004", AfterShowing({{9, "_004_009.ADD"}})};

// Enter counts as N. A reply takes the advert's fourth line, 002, and its item name. In the last
// case just the final n acts: the x, the blank, the 7 and the two escape sequences leave no trace
// in the result.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowseKeys,
    ::testing::Values(KeyCase{"r", call::WriteMessage::ReplyToAdvert("002", "Lamp", kAfterNine)},
                      KeyCase{"R", call::WriteMessage::ReplyToAdvert("002", "Lamp", kAfterNine)},
                      KeyCase{"n", kAfterNine}, KeyCase{"N", kAfterNine}, KeyCase{"\r", kAfterNine},
                      KeyCase{"s", call::MainMenu{}}, KeyCase{"S", call::MainMenu{}},
                      KeyCase{"q", call::MainMenu{}}, KeyCase{"Q", call::MainMenu{}},
                      KeyCase{"d", call::DeleteFromBrowse{kAfterNine, 9, "_004_009.ADD", kNine}},
                      KeyCase{"D", call::DeleteFromBrowse{kAfterNine, 9, "_004_009.ADD", kNine}},
                      // Anything else is dropped, a cursor key whole.
                      KeyCase{"x \x1b[B7\x1bOPn", kAfterNine}));

TEST(BrowseScreen, AShortAdvertShowsOnlyItsOwnLines) {
  ScreenRig rig;
  rig.home.Add("ADDS/_001_001.ADD", Advert("Sofa", "one\r\ntwo\r\nthree\r\n"));
  rig.home.Add("ADDS/_001_002.ADD", Advert("Lamp", "only\r\n"));
  rig.Types("n");
  // The walk has already passed advert 1, with its three lines, so this step shows advert 2. Its
  // one line must be followed directly by the blank line and the bar, with nothing of "two" or
  // "three".
  Browse(rig, "001", AfterShowing({{1, "_001_001.ADD"}, {2, "_001_002.ADD"}}));
  EXPECT_THAT(rig.sent(), HasSubstr("Advert Information:" + std::string(61, ' ') +
                                    "\r\n\x1b[0m\x1b[37monly\r\n\r\n\x1b[1m\x1b[37m\x1b[44m" +
                                    std::string(kPrompt)));
}

TEST(BrowseScreen, AnAdvertOfSixLinesEndsTheBrowse) {
  ScreenRig rig;
  // Price is the last line here, so there is no seventh line to show. The browse goes back to the
  // menu without drawing the advert, and advert 2, which is complete, is not reached either.
  rig.home.Add("ADDS/_001_001.ADD", "05-17-2024\r\n1\r\nJANE\r\n001\r\nSofa\r\n$25\r\n");
  rig.home.Add("ADDS/_001_002.ADD", Advert("Lamp", "Works.\r\n"));
  EXPECT_EQ(Browse(rig), NextScreen(call::MainMenu{}));
  EXPECT_EQ(rig.sent(), "\x1b[0m\x1b[2J\x1b[HSearching For Adverts...\r\n") << "nothing more";
}

TEST(BrowseScreen, AnAreaWithNoAdvertsEndsAtOnceAndAnyKeyLeaves) {
  ScreenRig rig;
  // An advert in area 002 must not turn up when area 001 is browsed.
  rig.home.Add("ADDS/_002_001.ADD", Advert("Lamp", "Works.\r\n"));
  // The prompt asks for Enter, but another key leaves as well.
  rig.Types("x");
  EXPECT_EQ(Browse(rig), NextScreen(call::MainMenu{}));
  EXPECT_EQ(rig.sent(),
            "\x1b[0m\x1b[2J\x1b[HSearching For Adverts...\r\n"
            "\r\nThere Are No More Adverts/No Adverts In This Area.\r\n"
            "\x1b[36m\r\nPress Enter To Continue: \r\n");
}

// Nothing saved is left unseen: 201 and beyond are shown as every other number is.
TEST(BrowseScreen, AdvertsPast200AreShownInTheirTurn) {
  ScreenRig rig;
  rig.home.Add("ADDS/_001_200.ADD", Advert("Lamp", "Works.\r\n"));
  rig.home.Add("ADDS/_001_201.ADD", Advert("Sofa", "Blue.\r\n"));
  rig.Types("n");
  // The expected state after the first step: both adverts listed and 200 passed. It must equal
  // what the screen builds itself from the two files.
  const call::RecordWalk after_200 = AfterShowing({{200, "_001_200.ADD"}, {201, "_001_201.ADD"}});
  EXPECT_EQ(Browse(rig), NextScreen(call::Browse{"001", after_200}));
  // The file's own number line says 1, so the 200 shown here does not come from the advert's text.
  EXPECT_THAT(rig.sent(), HasSubstr("#200 <-- Advert ID Number."));
  // The second step gets a rig of its own, so its output holds nothing of the first. The position
  // comes from `after_200` alone, and just the file still to be shown is needed.
  ScreenRig next;
  next.home.Add("ADDS/_001_201.ADD", Advert("Sofa", "Blue.\r\n"));
  next.Types("\r");
  call::RecordWalk after_201 = after_200;
  // Takes the entry after 200 and passes it, which leaves the listing of two with nothing more to
  // show.
  after_201.Pass(after_201.TakeNext()->number);
  EXPECT_EQ(Browse(next, "001", after_200), NextScreen(call::Browse{"001", after_201}));
  EXPECT_THAT(next.sent(), HasSubstr("#201 <-- Advert ID Number."));
}

TEST(BrowseScreen, TheEndOfTheListWaitsWithoutSpinningAndACallerWhoHangsUpIsLetGo) {
  ScreenRig rig;
  // No adverts and no keys: the step waits at the closing prompt until the line drops. It then
  // yields no next screen, and the exit reason is the lost carrier.
  EXPECT_EQ(Browse(rig), std::nullopt);
  EXPECT_EQ(rig.exit_reason(), doorkit::ExitReason::kCarrierLost);
}

}  // namespace
}  // namespace hgp::adverts
