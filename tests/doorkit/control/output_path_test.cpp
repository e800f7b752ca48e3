// What the caller receives for each print and screen code, byte for byte, gathered into
// as few sends as the caller can tell, and that the sysop's mirror follows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using hgp::testing::CallHarness;
using platform::ColourNumber;
using platform::PcColour;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the caller receives for a body, once the kit has started.
std::string SentBy(const std::function<void(DoorKit&)>& body) {
  // Each use has a call of its own, so no colour or cursor position carries over from an earlier
  // body.
  CallHarness call;
  std::string sent;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    body(kit);
    // A body may end without a wait, and what it printed last would then still be gathered and not
    // yet sent.
    kit.FlushOutput();
    sent = call.sent();
  });
  return sent;
}

// One change of colour, and the bytes that alone should take the caller from the first pair to the
// second.
struct ColourCase {
  const char* name;
  PcColour from_foreground, from_background;  // the colour the caller has before
  PcColour foreground, background;            // the colour wanted
  std::string sent;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.name;
}

class SetColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourTest, SendsOnlyTheCodesThatChangeTheCallersColour) {
  const ColourCase& c = GetParam();
  CallHarness call;
  uint8_t attribute_after = 0;
  std::string sent;
  call.RunKit([&](DoorKit& kit) {
    // The starting colour is set before ClearSent, so its own codes do not count towards what is
    // compared.
    kit.SetColour(c.from_foreground, c.from_background);
    call.ClearSent();
    kit.SetColour(c.foreground, c.background);
    // Read before the flush: the mirror changes as soon as the colour is set, not when the bytes
    // go.
    attribute_after = kit.emulator().attribute();
    kit.FlushOutput();
    sent = call.sent();
  });
  EXPECT_EQ(sent, c.sent);
  // The mirror has followed: the local attribute is what was asked for.
  EXPECT_EQ(attribute_after, ColourNumber(c.background) % 8 * 16 + ColourNumber(c.foreground));
}

// Leaving a bright foreground takes a reset, and the reset also blackens the background. White on
// blue to light grey on black therefore needs no background code, while blue on light grey has to
// name its background after the reset. Light red to light blue are both bright, so bold stays on
// and only 34 goes.
INSTANTIATE_TEST_SUITE_P(
    Examples, SetColourTest,
    ::testing::Values(ColourCase{"SameColourSendsNothing", PcColour::kLightGrey, PcColour::kBlack,
                                 PcColour::kLightGrey, PcColour::kBlack, ""},
                      ColourCase{"BrightWhite", PcColour::kLightGrey, PcColour::kBlack,
                                 PcColour::kWhite, PcColour::kBlack, "\x1b[1m\x1b[37m"},
                      ColourCase{"YellowOnBlue", PcColour::kLightGrey, PcColour::kBlack,
                                 PcColour::kYellow, PcColour::kBlue, "\x1b[1m\x1b[33m\x1b[44m"},
                      ColourCase{"ResetMakesTheBackgroundBlack", PcColour::kWhite, PcColour::kBlue,
                                 PcColour::kLightGrey, PcColour::kBlack, "\x1b[0m\x1b[37m"},
                      ColourCase{"ResetThenBackgroundAgain", PcColour::kWhite, PcColour::kBlue,
                                 PcColour::kBlue, PcColour::kLightGrey, "\x1b[0m\x1b[34m\x1b[47m"},
                      ColourCase{"BoldStays", PcColour::kLightRed, PcColour::kBlack,
                                 PcColour::kLightBlue, PcColour::kBlack, "\x1b[34m"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Light blue as a background goes out as 44, the code for plain blue. Asking for the same pair
// twice sends it twice, whereas a repeated plain colour sends nothing.
TEST(SetColourTest, ABrightBackgroundIsSentEveryTime) {
  EXPECT_EQ(SentBy([](DoorKit& kit) {
              kit.SetColour(PcColour::kLightGrey, PcColour::kLightBlue);
              kit.SetColour(PcColour::kLightGrey, PcColour::kLightBlue);
            }),
            "\x1b[44m\x1b[44m");
}

// ClearScreen resets the colour before it clears and homes, and the kit takes note of it: light
// grey on black is then what the caller already has.
TEST(SetColourTest, AfterClearScreenLightGreyOnBlackSendsNothing) {
  EXPECT_EQ(SentBy([](DoorKit& kit) {
              kit.SetColour(PcColour::kYellow, PcColour::kBlue);
              kit.ClearScreen();
              kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
            }),
            "\x1b[1m\x1b[33m\x1b[44m\x1b[0m\x1b[2J\x1b[H");
}

TEST(ScreenCodesTest, CursorToSendsTheRowAndColumnTheCallerGetsAndTheMirrorStopsAtItsWindow) {
  int row = 0, column = 0;
  // Row and column are read after both moves, so they show where the mirror stands after the
  // second one. Rows 24 and 25 hold the sysop's status area.
  const std::string sent = SentBy([&](DoorKit& kit) {
    kit.CursorTo(8, 37);
    kit.CursorTo(25, 1);  // the caller's cursor goes there; the mirror stops at row 23
    row = kit.emulator().row();
    column = kit.emulator().column();
  });
  EXPECT_EQ(sent, "\x1b[8;37H\x1b[25;1H");
  EXPECT_EQ(row, 23);
  EXPECT_EQ(column, 1);
}

// EraseBack with 0 or -1, NewLines(0) and an empty print must add no bytes. EraseBack(3) adds "\b
// \b" three times and the bell one "\a".
TEST(OutputPathTest, WhatIsPrintedBeforeAWaitGoesInOneSendInItsOrder) {
  CallHarness call;
  call.Caller("k");
  std::vector<std::string> sends;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    kit.PrintLine("");
    kit.PrintLine("Hello");
    kit.EraseBack(0);
    kit.EraseBack(-1);
    kit.EraseBack(3);
    kit.NewLines(2);
    kit.NewLines(0);
    kit.PrintText("");
    kit.RemoteBell();
    EXPECT_THAT(call.sends(), IsEmpty()) << "nothing goes while the door goes on printing";
    // The wait for a key is what sends the gathered output, as one piece, before the caller's k is
    // read.
    kit.ReadKey();
    // Copied inside the body, so that nothing sent while the call closes is counted.
    sends = call.sends();
  });
  EXPECT_THAT(sends, ElementsAre("\r\nHello\r\n\b \b\b \b\b \b\r\n\r\n\a"));
}

// Checks both ways a piece is closed: the next print would not fit, or a text longer than the size
// arrives.
TEST(OutputPathTest, OutputThatWouldPassTheGatheringSizeGoesAtOnceInPiecesThatHoldIt) {
  constexpr size_t kSize = serial::SerialDriver::kGatherBytes;
  CallHarness call;
  std::string printed;
  std::vector<std::string> sends_while_printing;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    // 3,000 prints of 7 to 11 bytes, as a long list is printed, and no wait among them.
    for (int i = 0; i < 3000; ++i) {
      // The lines differ in length, from "0." to "110963." with their line ends, so prints do not
      // fall evenly on the size and a piece may close with a few bytes unused.
      const std::string line = std::to_string(i * 37) + ".\r\n";
      kit.PrintText(line);
      printed += line;
    }
    // A text longer than the size goes whole, after what was gathered before it.
    const std::string long_text(kSize + 100, 'L');
    // What was gathered so far goes first as a piece of its own, then this text in a single send,
    // and "tail" begins a new gathering.
    kit.PrintText(long_text);
    printed += long_text;
    kit.PrintText("tail");
    printed += "tail";
    // Taken before the flush, while the four bytes of "tail" are still held back. That is why the
    // comparison below leaves off the last four.
    sends_while_printing = call.sends();
    kit.FlushOutput();
  });
  std::string joined;
  for (const std::string& send : sends_while_printing) joined += send;
  EXPECT_TRUE(joined == printed.substr(0, printed.size() - 4))
      << "everything but the last print has gone, in order";
  // Only the front is compared, since the end of the call may send more.
  EXPECT_TRUE(call.sent().substr(0, printed.size()) == printed);
  // At least one piece of lines, the long text and something between them are needed for the
  // checks by position below. The loop leaves out the last two sends: the piece the long text cut
  // short, and the long text itself.
  ASSERT_GE(sends_while_printing.size(), 3u);
  EXPECT_EQ(sends_while_printing.back(), std::string(kSize + 100, 'L'));
  for (size_t i = 0; i + 2 < sends_while_printing.size(); ++i) {
    // Each piece held as much as the size let it: the next print would not have fitted.
    EXPECT_LE(sends_while_printing[i].size(), kSize) << "piece " << i;
    // The longest line is 9 bytes, so a piece that could not take the next one holds more than
    // kSize - 9, well within this bound.
    EXPECT_GT(sends_while_printing[i].size(), kSize - 12) << "piece " << i;
  }
}

TEST(OutputPathTest, BytesGoOutUnchangedAndShowAsGlyphsLocally) {
  CallHarness call;
  call.RunKit([&](DoorKit& kit) {
    call.ClearSent();
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // the A.
    kit.PrintText(std::string("A\0\x07\xdb", 4));
  });
  EXPECT_EQ(call.sent().substr(0, 4), std::string("A\0\x07\xdb", 4));
  EXPECT_EQ(call.screen().At(1, 1).character, 'A');
  EXPECT_EQ(call.screen().At(1, 2).character, 0);
  EXPECT_EQ(call.screen().At(1, 3).character, 7);
  EXPECT_EQ(call.screen().At(1, 4).character, 0xDB);
  // Four bytes moved the cursor from column 1 to 5, so the zero and the bell byte each took a cell
  // like any other character.
  EXPECT_EQ(call.screen().cursor_column(), 5);
}

// The first print stops in the middle of the number 33, so the mirror has to keep a half-read
// sequence from one print to the next. Both calls must end at bold yellow on blue, 1 * 16 + 14 =
// 0x1E.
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

// Port 0 makes the call local: the line is never opened, yet colour and text reach the sysop's
// screen as on any call.
TEST(OutputPathTest, ALocalCallSendsNothingButDrawsEverything) {
  CallHarness::Options local;
  local.port_text = "0";
  CallHarness call(local);
  std::string row_one;
  platform::Cell first{};
  call.RunKit([&](DoorKit& kit) {
    kit.SetColour(PcColour::kYellow, PcColour::kBlue);
    kit.PrintLine("Local hello");
    // The row and cell are read while the door still runs, before the end of the call can change
    // the screen.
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
