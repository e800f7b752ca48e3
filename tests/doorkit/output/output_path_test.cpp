// What the caller receives for each print and screen code, byte for byte and send by
// send, and that the sysop's mirror follows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using hgp::testing::CallHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sends a body makes once the kit has started.
std::vector<std::string> SendsOf(const std::function<void(DoorKit&)>& body,
                                 CallHarness::Options options = {}) {
  // The sends are copied inside the body, after ClearSent has dropped those made while the kit
  // started, so nothing sent once the body has returned gets into the list.
  CallHarness call(options);
  std::vector<std::string> sends;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    body(kit);
    sends = call.sends();
  });
  return sends;
}

struct ColourCase {
  const char* name;
  int from_foreground, from_background;  // the colour the caller has before
  int foreground, background;            // the colour wanted
  // Each element is one send, so two codes joined into a single send would fail the comparison.
  std::vector<std::string> sends;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.name;
}

class SetColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourTest, SendsOnlyTheCodesThatChangeTheCallersColour) {
  const ColourCase& c = GetParam();
  CallHarness call;
  uint8_t attribute_after = 0;
  std::vector<std::string> sends;
  call.RunKit([&](DoorKit& kit) {
    // This brings the caller to the starting colour; ClearSent then discards its codes, leaving
    // only those of the change itself.
    kit.SetColour(c.from_foreground, c.from_background);
    call.ClearSent();
    kit.SetColour(c.foreground, c.background);
    attribute_after = kit.emulator().attribute();
    sends = call.sends();
  });
  EXPECT_EQ(sends, c.sends);
  // The mirror has followed: the local attribute is what was asked for.
  EXPECT_EQ(attribute_after, c.background % 8 * 16 + c.foreground);
}

// Bold is switched off only by ESC[0m, which drops the background too: from 15 on 1 to 1 on 7
// takes the reset, then 34 and 47, while 7 on 0 needs no background code after it. Between two
// bright colours bold stays, so 12 to 9 sends just 34. PC and ANSI number colours differently: PC
// blue is 1, ANSI blue is 4.
INSTANTIATE_TEST_SUITE_P(
    Examples, SetColourTest,
    ::testing::Values(
        ColourCase{"SameColourSendsNothing", 7, 0, 7, 0, {}},
        ColourCase{"BrightWhite", 7, 0, 15, 0, {"\x1b[1m", "\x1b[37m"}},
        ColourCase{"YellowOnBlue", 7, 0, 14, 1, {"\x1b[1m", "\x1b[33m", "\x1b[44m"}},
        ColourCase{"ResetMakesTheBackgroundBlack", 15, 1, 7, 0, {"\x1b[0m", "\x1b[37m"}},
        ColourCase{"ResetThenBackgroundAgain", 15, 1, 1, 7, {"\x1b[0m", "\x1b[34m", "\x1b[47m"}},
        ColourCase{"BoldStays", 12, 0, 9, 0, {"\x1b[34m"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Background 9 goes out as 9 % 8 = 1, blue, code 44. Unlike the same-colour case above, the
// identical second call sends it again; foreground 7 is already set and needs no code.
TEST(SetColourTest, ABrightBackgroundIsSentEveryTime) {
  EXPECT_THAT(SendsOf([](DoorKit& kit) {
                kit.SetColour(7, 9);
                kit.SetColour(7, 9);
              }),
              ElementsAre("\x1b[44m", "\x1b[44m"));
}

// ClearScreen's single send starts with ESC[0m, which puts the caller back to 7 on 0, so the last
// SetColour has nothing to change.
TEST(SetColourTest, AfterClearScreenLightGreyOnBlackSendsNothing) {
  EXPECT_THAT(SendsOf([](DoorKit& kit) {
                kit.SetColour(14, 1);
                kit.ClearScreen();
                kit.SetColour(7, 0);
              }),
              ElementsAre("\x1b[1m", "\x1b[33m", "\x1b[44m", "\x1b[0m\x1b[2J\x1b[H"));
}

TEST(ScreenCodesTest, CursorToAndClearScreenAreOneSendEach) {
  int row = 0, column = 0;
  std::vector<std::string> sends = SendsOf([&](DoorKit& kit) {
    kit.CursorTo(8, 37);
    kit.CursorTo(25, 1);  // the caller's cursor goes there; the mirror stops at row 23
    row = kit.emulator().row();
    column = kit.emulator().column();
  });
  EXPECT_THAT(sends, ElementsAre("\x1b[8;37H", "\x1b[25;1H"));
  EXPECT_EQ(row, 23);
  EXPECT_EQ(column, 1);
}

// PrintLine sends its text and CR LF together, even when the text is empty, whereas an empty
// PrintText makes no send. Each "\b \b" steps back, covers the character with a space and steps
// back again.
TEST(OutputPathTest, EachPrintIsOneSend) {
  EXPECT_THAT(SendsOf([](DoorKit& kit) {
                kit.PrintLine("");
                kit.PrintLine("Hello");
                kit.EraseBack(0);
                kit.EraseBack(-1);
                kit.EraseBack(3);
                kit.NewLines(2);
                kit.NewLines(0);
                kit.PrintText("");
                kit.RemoteBell();
              }),
              ElementsAre("\r\n", "Hello\r\n", "\b \b", "\b \b", "\b \b", "\r\n", "\r\n", "\a"));
}

TEST(OutputPathTest, BytesGoOutUnchangedAndShowAsGlyphsLocally) {
  CallHarness call;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    // The explicit length keeps the NUL; without it the string would end after "A".
    kit.PrintText(std::string("A\0\x07\xdb", 4));
  });
  // The sent bytes are read after the kit has finished, so only the first four are compared.
  EXPECT_EQ(call.sent().substr(0, 4), std::string("A\0\x07\xdb", 4));
  EXPECT_EQ(call.screen().At(1, 1).character, 'A');
  EXPECT_EQ(call.screen().At(1, 2).character, 0);
  EXPECT_EQ(call.screen().At(1, 3).character, 7);
  EXPECT_EQ(call.screen().At(1, 4).character, 0xDB);
  EXPECT_EQ(call.screen().cursor_column(), 5);
}

// The cuts fall inside the number 33 and just before the final "m", so the parser's state must
// survive from one print to the next. Bold and 33 give 14, 44 gives background 1: 1 * 16 + 14 =
// 0x1E. Finding it at row 1, column 1 also shows that no part of the sequence was drawn as text.
TEST(OutputPathTest, ASequenceSplitAcrossPrintsDrawsAsOne) {
  CallHarness whole, split;
  whole.RunKit([](DoorKit& kit) { kit.PrintText("\x1b[1;33;44mX"); });
  split.RunKit([](DoorKit& kit) {
    kit.PrintText("\x1b[1;3");
    kit.PrintText("3;44");
    kit.PrintText("mX");
  });
  EXPECT_EQ(whole.screen().At(1, 1).attribute, 0x1E);
  EXPECT_EQ(split.screen().At(1, 1).attribute, 0x1E);
}

TEST(OutputPathTest, ALocalCallSendsNothingButDrawsEverything) {
  CallHarness::Options local;
  // Port "0" is what makes this a local call, for which no line is opened.
  local.port_text = "0";
  CallHarness call(local);
  std::string row_one;
  platform::Cell first{};
  call.RunKit([&](DoorKit& kit) {
    kit.SetColour(14, 1);
    kit.PrintLine("Local hello");
    // The row and cell are taken while the kit is still running, so later drawing cannot alter
    // them.
    row_one = call.Row(1);
    first = call.screen().At(1, 1);
  });
  EXPECT_FALSE(call.line_opened());
  EXPECT_THAT(call.sent(), IsEmpty());
  EXPECT_EQ(row_one, "Local hello");
  EXPECT_EQ(first.attribute, 0x1E);
}

}  // namespace
}  // namespace hgp::doorkit
