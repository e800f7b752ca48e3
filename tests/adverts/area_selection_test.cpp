// Choosing an area: the numbered list and its pages, the entry read as a number, and
// what a missing list or an area that does not exist does to the call.
#include "adverts/area_selection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/call/screen_rig.hpp"

namespace hgp::adverts {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenRig;

// One row long, so area n of the first page lands on screen row n + 1. Tests also search the
// output for this text to count how many pages were drawn.
constexpr std::string_view kAreaPicture = "<area picture>\r\n";

// Each name ends in CRLF, as in the list file. The names carry their own number, so a test can
// tell from "Area 17" or "Area 18" how far a page went.
std::string AreaList(int count) {
  std::string list;
  for (int area = 1; area <= count; ++area) list += "Area " + std::to_string(area) + "\r\n";
  return list;
}

// The result of one run: what the code decided, and the raw bytes the caller received while it did
// so.
struct Selection {
  AreaChoice choice;
  std::string sent;
};

// The choice run on its own in a home holding `areas` as HGPAREAS.CFG, the caller
// typing each of `keys` at the next wait.
Selection Select(ScreenRig& rig, std::string_view areas, std::initializer_list<std::string> keys) {
  rig.home.Add("HGP-AREA.ANS", kAreaPicture);
  rig.home.Add("HGPAREAS.CFG", areas);
  // Keys are queued before the run starts, one batch for each wait, so the order of `keys` must
  // follow the order of the prompts.
  for (const std::string& batch : keys) rig.Types(batch);
  rig.Types("");  // and stays on the line through a pause after them
  Selection selection;
  // The lambda returns a NextScreen once SelectArea is done, so an empty optional means that the
  // call ended inside it. In that case `choice` keeps its default and later checks on it say
  // nothing useful, which is why the expectation below reports it.
  const std::optional<call::NextScreen> ended = rig.Run([&](call::DoorCall& call) {
    selection.choice = SelectArea(call);
    return call::NextScreen{};
  });
  EXPECT_TRUE(ended.has_value()) << "the call ended in the area choice";
  selection.sent = rig.sent();
  return selection;
}

TEST(AreaSelection, ListsTheAreasNumberedFromOneInTheirColours) {
  ScreenRig rig;
  const Selection selection = Select(rig, AreaList(10), {"\r"});
  // StartsWith pins the picture as the very first thing sent, with no screen clear ahead of it.
  EXPECT_THAT(selection.sent,
              ::testing::StartsWith(std::string(kAreaPicture) +
                                    "\x1b[1m\x1b[33m01. \x1b[0m\x1b[32mArea 1\r\n"
                                    "\x1b[1m\x1b[33m02. \x1b[0m\x1b[32mArea 2\r\n"));
  // The picture takes row 1, so area 9 is on row 10 and area 10 on row 11. One blank row follows,
  // and then the question.
  EXPECT_EQ(rig.Row(10), "09. Area 9");
  EXPECT_EQ(rig.Row(11), "10. Area 10");
  EXPECT_EQ(rig.Row(12), "");
  EXPECT_EQ(rig.Row(13), "Select Area:");
  // The number and its dot and space fill columns 1 to 4, so column 5 is the first letter of the
  // name. The low digit of the attribute is the text colour and the high digit the background:
  // 0x0E is bright yellow on black.
  EXPECT_EQ(rig.screen().At(11, 1).attribute, 0x0E) << "the number in yellow";
  EXPECT_EQ(rig.screen().At(11, 5).attribute, 0x02) << "the name in green";
  // The question in white, its four-cell field yellow on blue.
  EXPECT_THAT(selection.sent,
              HasSubstr("10. \x1b[0m\x1b[32mArea 10\r\n\r\n\x1b[1m\x1b[37mSelect Area: "
                        "\x1b[33m\x1b[44m    \x1b[4D"));
}

// A lone CRLF still counts as a line, so area 1 exists and can be chosen. A file of no bytes at
// all is handled as a missing list instead, as the last test here shows.
TEST(AreaSelection, AFileOfOneEmptyLineIsOneAreaWithAnEmptyName) {
  ScreenRig rig;
  const Selection selection = Select(rig, "\r\n", {"1\r"});
  EXPECT_EQ(rig.Row(2), "01.");
  EXPECT_THAT(selection.sent, HasSubstr("01. \x1b[0m\x1b[32m\r\n\r\n"));
  EXPECT_EQ(selection.choice.area_key, "001");
}

struct EntryCase {
  std::string entry;
  std::string area_key;  // empty: none chosen
  bool told = false;     // "Area Does Not Exist!"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EntryCase. It makes a failing case show its entry in quotes, with blanks visible.
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.entry);
}

class AreaEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(AreaEntries, AreReadAsANumberFromTheirStartAndRounded) {
  ScreenRig rig;
  const EntryCase& c = GetParam();
  // Twelve areas put the upper limit inside the table: 12 is the last number that is accepted and
  // 13 the first that is not.
  const Selection selection = Select(rig, AreaList(12), {c.entry + "\r"});
  EXPECT_EQ(selection.choice.area_key, c.area_key);
  // `otherwise` is the main menu in each of these cases, also when an area was chosen, so callers
  // have to look at `area_key` first.
  EXPECT_EQ(selection.choice.otherwise, call::NextScreen(call::MainMenu{}));
  if (c.told) {
    EXPECT_THAT(selection.sent, EndsWith("\r\nArea Does Not Exist!\r\n"));
    EXPECT_NEAR(rig.SecondsAfter("Area Does Not Exist!\r\n"), 2.0, 0.1) << "a pause of 2 s";
  } else {
    // These bytes put the field's blue background back to black and end the line. A message or a
    // pause's text after them would break the match.
    EXPECT_THAT(selection.sent, EndsWith("\x1b[37m\x1b[40m\r\n")) << "nothing after the answer";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AreaEntries,
    ::testing::Values(EntryCase{"7", "007"}, EntryCase{"07", "007"}, EntryCase{"007", "007"},
                      EntryCase{" 7 ", "007"}, EntryCase{"+7", "007"}, EntryCase{"7x", "007"},
                      EntryCase{"7.4", "007"}, EntryCase{"6.6", "007"}, EntryCase{"12", "012"},
                      // Halves go to the even number.
                      EntryCase{"7.5", "008"}, EntryCase{"8.5", "008"},
                      EntryCase{"1e1", "001"},  // an exponent is no part of the number
                      EntryCase{"0", "", true}, EntryCase{"000", "", true},
                      EntryCase{"0.4", "", true}, EntryCase{"-1", "", true},
                      EntryCase{"13", "", true}, EntryCase{"9999", "", true},
                      EntryCase{"x7", "", true}, EntryCase{"abc", "", true},
                      EntryCase{"12.5", "012"}, EntryCase{"12.6", "", true},
                      // Nothing entered: back to the menu without a word.
                      EntryCase{"", ""}, EntryCase{"   ", ""}));

TEST(AreaSelection, TheFieldTakesFourCharacters) {
  ScreenRig rig;
  // Had the fifth character been kept, the entry would be 12, which is also in the list, and the
  // key would read 012. The result 001 therefore proves the cut.
  const Selection selection = Select(rig, AreaList(12), {"00012\r"});
  EXPECT_EQ(selection.choice.area_key, "001") << "0001 was kept, the 2 dropped";
}

TEST(AreaSelection, SeventeenAreasStillAskForMoreAndYShowsTheScreenAgain) {
  ScreenRig rig;
  // Seventeen names fill a page exactly, so the prompt appears although no eighteenth follows. The
  // page after Y has the picture and no names, and 17 is still accepted there because the count
  // carries over.
  const Selection selection = Select(rig, AreaList(17), {"y", "17\r"});
  EXPECT_EQ(selection.choice.area_key, "017");
  EXPECT_THAT(selection.sent,
              HasSubstr("Area 17\r\n\r\n\x1b[37mMore (Y/n): \x1b[0m\x1b[2J\x1b[H" +
                        std::string(kAreaPicture) + "\r\n\x1b[1m\x1b[37mSelect Area: "));
  EXPECT_EQ(rig.Row(1), "<area picture>");
  // The picture is on row 1 and the empty page leaves row 2 blank, so the question moves up to row
  // 3.
  EXPECT_EQ(rig.Row(3), "Select Area: 17");
}

// One way through a forty-area list: the keys typed, the key expected (empty when the number was
// refused), and how many pages were drawn.
struct PagingCase {
  const char* what;
  std::vector<std::string> keys;  // at "More (Y/n): ", then the entry
  std::string area_key;
  int pages_shown;  // area pictures sent
};

TEST(AreaSelection, FortyAreasArePagedAndNStopsTheCountWhereTheListStopped) {
  // Pages hold 17 names, so the count stands at 17, 34 and 40 after the first, second and third
  // page. N freezes it: after N on page one 30 is refused and 17 accepted, and after N on page two
  // 34 is accepted. Page three has six names and goes straight to the question.
  const PagingCase cases[] = {
      {"N at the first page", {"n", "30\r"}, "", 1},
      {"N at the first page, an area listed", {"n", "17\r"}, "017", 1},
      {"Y twice", {"y", "y", "30\r"}, "030", 3},
      {"Enter twice", {"\r", "\r", "40\r"}, "040", 3},
      {"lower case, and other keys ignored", {"x", "Y", "?", "\x1b[A", "n", "34\r"}, "034", 2},
  };
  for (const PagingCase& c : cases) {
    // The set-up of Select is repeated here because Select takes an initializer_list, which a
    // vector cannot be passed as.
    ScreenRig rig;
    rig.home.Add("HGP-AREA.ANS", kAreaPicture);
    rig.home.Add("HGPAREAS.CFG", AreaList(40));
    for (const std::string& batch : c.keys) rig.Types(batch);
    AreaChoice choice;
    rig.Run([&](call::DoorCall& call) {
      choice = SelectArea(call);
      return call::NextScreen{};
    });
    EXPECT_EQ(choice.area_key, c.area_key) << c.what;
    // A picture is sent with each page, so counting its occurrences counts the pages. The search
    // resumes one character past the last hit.
    size_t pictures = 0;
    for (size_t at = rig.sent().find(kAreaPicture); at != std::string::npos;
         at = rig.sent().find(kAreaPicture, at + 1)) {
      ++pictures;
    }
    EXPECT_EQ(pictures, static_cast<size_t>(c.pages_shown)) << c.what;
  }
}

TEST(AreaSelection, NErasesThePromptAndAsksAtOnce) {
  ScreenRig rig;
  const Selection selection = Select(rig, AreaList(40), {"n", "\r"});
  std::string erased;
  // "More (Y/n): " is twelve characters long. Each round steps back, overwrites one with a blank
  // and steps back again, leaving the cursor where the prompt began.
  for (int i = 0; i < 12; ++i) erased += "\b \b";
  EXPECT_THAT(selection.sent, HasSubstr("Area 17\r\n\r\n\x1b[37mMore (Y/n): " + erased +
                                        "\x1b[1m\x1b[37mSelect Area: "));
  EXPECT_THAT(selection.sent, Not(HasSubstr("Area 18")));
  // Row 1 is the picture, rows 2 to 18 the names and row 19 blank. The question thus takes over
  // row 20, where the prompt had been.
  EXPECT_EQ(rig.Row(20), "Select Area:");
}

TEST(AreaSelection, AMissingOrEmptyListEndsTheCallByTheExitScreen) {
  // The first round has no list file at all, the second has one of zero length. Both must give the
  // same bytes, the same pause and the same way out.
  for (const bool empty : {false, true}) {
    ScreenRig rig;
    rig.home.Add("HGP-AREA.ANS", kAreaPicture);
    if (empty) rig.home.Add("HGPAREAS.CFG", "");
    rig.Types("");  // the caller stays on the line through the pause
    AreaChoice choice;
    rig.Run([&](call::DoorCall& call) {
      choice = SelectArea(call);
      return call::NextScreen{};
    });
    EXPECT_EQ(choice.area_key, "");
    EXPECT_EQ(choice.otherwise, call::NextScreen(call::Exit{}));
    // The whole output is compared: the picture is sent first and then wiped by the clear, so the
    // list is found wanting after the picture was drawn.
    EXPECT_EQ(rig.sent(), std::string(kAreaPicture) +
                              "\x1b[0m\x1b[2J\x1b[HHGPAREAS.CFG File Not Found! Exiting..\r\n");
    EXPECT_NEAR(rig.SecondsAfter("Exiting..\r\n"), 2.0, 0.1);
    EXPECT_FALSE(rig.home.Has("HGPAREAS.CFG")) << "an empty list is deleted";
  }
}

}  // namespace
}  // namespace hgp::adverts
