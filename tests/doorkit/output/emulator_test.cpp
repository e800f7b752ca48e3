// The emulator's rules as a table of cases: the bytes a screen sends, then where the
// cursor is, the attribute, and what chosen cells hold. Every case is also run split in
// two at every byte, which must leave exactly the same screen.
#include "doorkit/output/emulator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/output/emulator_harness.hpp"

namespace hgp::doorkit::testing {
namespace {

// The cells from (row, column) onwards hold `text`, in `attribute` unless it is -1.
struct Cells {
  // Counted from 1 at the screen corner, even when the case uses a smaller window, because Check
  // hands both numbers straight to the screen's At().
  int row;
  int column;
  // Check adds the index to the column and never wraps, so a text has to end by column 80. A
  // second row needs its own entry.
  std::string text;
  // Leave it at -1 where one run mixes colours, as in ".******.", whose dots keep 7 while the
  // stars have 0x1F.
  int attribute = -1;
};

// An aggregate filled by position, so the order of the fields is part of every table row. A case
// that needs a setup but checks no cells still has to write {} for the cells.
struct Case {
  std::string name;
  std::string input;
  // Where the cursor stands once the whole input is consumed, in screen positions: ESC [1;1H in a
  // window whose corner is row 6, column 11 is expected at 6, 11.
  int row;
  int column;
  // The attribute in force at the end, not that of a cell. The low three bits are the foreground,
  // 0x08 is bright, the next three bits are the background and 0x80 is blink. A fresh terminal has
  // 7.
  int attribute;
  std::vector<Cells> cells = {};
  TerminalSetup setup = {};
};

// Rows 1 to 23 start as dots, so expecting dots shows that the emulator left those cells alone or
// only scrolled them.
std::string Dots(int count) {
  return std::string(static_cast<size_t>(count), '.');
}
// Expected where the emulator erased or scrolled in a fresh row; an untouched cell in the window
// would show a dot instead.
std::string Blanks(int count) {
  return std::string(static_cast<size_t>(count), ' ');
}
std::string Repeated(char character, int count) {
  return std::string(static_cast<size_t>(count), character);
}

// Column c holds the digit (c - 1) % 10, so column 1 has '0' and column 10 has '9', and a shift by
// one cell shows along the whole row. Drawing all 80 digits wraps the cursor to row 2, which is
// why the cases position it again before they go on.
const std::string kDigitsRow = [] {
  std::string row;
  for (int column = 0; column < 80; ++column) row.push_back(static_cast<char>('0' + column % 10));
  return row;
}();

// One case to a row, as far as a row goes.
// clang-format off
const TerminalSetup kAvatarOff = {Avatar::kOff};
const TerminalSetup kMonochrome = {Avatar::kOn, Adapter::kMonochrome};
// 20 columns by 5 rows, away from all four screen edges, so a write that spills over any side
// lands on cells that OutsideUntouched compares.
const TerminalSetup kSmallWindow = {Avatar::kOn, Adapter::kColour, Window{11, 6, 30, 10}};
// Columns 81 to 90 belong to the window but not to the 80-column screen: the cursor may walk
// through them while nothing shows.
const TerminalSetup kPastTheRightEdge = {Avatar::kOn, Adapter::kColour, Window{70, 1, 90, 23}};

// The number limit is tested on what has been read before the next digit. In 1989 the value is 198
// when the last 9 arrives, so it is accepted; in 1999 it is 199, so the sequence is abandoned
// there and the last 9 and the A are drawn, moving the cursor from column 10 to 12.
std::vector<Case> AnsiCases() {
  // An empty leading parameter takes no slot: in ESC [;5H the 5 becomes the first parameter, the
  // row, and the column falls back to 1. Abandoned or unknown sequences lose what was already
  // consumed and draw from the offending byte on, so ESC [5Z leaves only "Z".
  return {
      {"EmptyFirstParameterIsNotStored", Esc("[;5H"), 5, 1, 7},
      {"CursorPositionRowThenColumn", Esc("[8;37H"), 8, 37, 7},
      {"HvpMovesLikeCup", Esc("[3;4f"), 3, 4, 7},
      {"ZeroParametersCountAsOne", Esc("[0;0H"), 1, 1, 7},
      {"ZeroMoveCountsAsOne", Esc("[5;5H") + Esc("[0A"), 4, 5, 7},
      {"RowBelowTheWindowStopsAtRow23", Esc("[24;1H"), 23, 1, 7},
      {"PositionPastBothEdgesStopsInTheCorner", Esc("[99;99H"), 23, 80, 7},
      {"CursorUp", Esc("[10;10H") + Esc("[3A"), 7, 10, 7},
      {"CursorDown", Esc("[10;10H") + Esc("[3B"), 13, 10, 7},
      {"CursorForward", Esc("[10;10H") + Esc("[3C"), 10, 13, 7},
      {"CursorBack", Esc("[10;10H") + Esc("[3D"), 10, 7, 7},
      {"MovesStopAtTheWindowEdges",
       Esc("[99C") + Esc("[99B") + Esc("[2;2H") + Esc("[99D") + Esc("[99A"), 1, 1, 7},
      {"NumberOf200IsAccepted", Esc("[10;10H") + Esc("[200A"), 1, 10, 7},
      {"NumberOf1989IsAccepted", Esc("[1989C"), 1, 80, 7},
      {"FourthDigitAfter199AbandonsTheSequence", Esc("[10;10H") + Esc("[1999A"), 10, 12, 7,
       {{10, 9, ".9A.", 7}}},
      {"DigitAfter199IsDrawnWithWhatFollows", Esc("[1990C"), 1, 3, 7, {{1, 1, "0C."}}},
      {"PrivateSequenceIsDrawnAsText", Esc("[?25l"), 1, 5, 7, {{1, 1, "?25l."}}},
      {"StatusReportDrawsNothing", Esc("[6n"), 1, 1, 7, {{1, 1, ".."}}},
      {"EscapeWithoutBracketDrawsTheByte", Esc("A"), 1, 2, 7, {{1, 1, "A."}}},
      {"EscapeEscapeBracketStillStartsASequence", Esc("\x1b[5;5H"), 5, 5, 7, {{1, 1, "."}}},
      {"UnknownFinalByteIsDrawn", Esc("[5Z"), 1, 2, 7, {{1, 1, "Z."}}},
      {"SaveAndRestoreCursor", Esc("[5;7H") + Esc("[s") + Esc("[1;1H") + Esc("[u"), 5, 7, 7},
      {"RestoreWithoutSaveGoesToTheWindowCorner", Esc("[9;9H") + Esc("[u"), 1, 1, 7},
      {"EraseDisplayClearsInTheAttributeAndHomes", Esc("[44m") + Esc("[5;5H") + Esc("[2J"), 1, 1,
       0x17, {{1, 1, Blanks(80), 0x17}, {23, 1, Blanks(80), 0x17}}},
      {"EraseDisplayIgnoresItsParameter", Esc("[5;5H") + Esc("[0J"), 1, 1, 7,
       {{5, 1, Blanks(80), 7}}},
      {"EraseLineFromTheCursor", Esc("[5;75H") + Esc("[41m") + Esc("[K"), 5, 75, 0x47,
       {{5, 74, ".", 7}, {5, 75, Blanks(6), 0x47}, {6, 75, "."}}},
      {"TextAfterASequenceTakesItsColour", "A" + Esc("[1m") + "B", 1, 3, 0x0F,
       {{1, 1, "A", 7}, {1, 2, "B", 0x0F}}},
  };
}

// ANSI and PC colours swap the red and blue bits, so 31 gives 4 and 34 gives 1. For 1;33;44 the
// result is 0x08 + 6 + 0x10 = 0x1E. Reverse swaps only the two three-bit colours and leaves bright
// and blink in place: 0x1E becomes 0x69.
std::vector<Case> ColourCases() {
  // In 5;;1 the empty parameter must not act as 0, or it would reset the blink and leave 0x0F
  // instead of 0x8F. The two long lists mark the limit of ten: 31 in tenth place turns bright
  // white into 0x0C, in eleventh place it is lost and 0x0F stays.
  return {
      {"BlinkAndBrightWithAnEmptyParameterBetween", Esc("[5;;1m"), 1, 1, 0x8F},
      {"NoParametersResets", Esc("[5m") + Esc("[m"), 1, 1, 7},
      {"BrightYellowOnBlue", Esc("[1;33;44m"), 1, 1, 0x1E},
      {"ReverseKeepsBrightAndBlink", Esc("[1;33;44m") + Esc("[7m"), 1, 1, 0x69},
      {"ReverseOfBlinkingBright", Esc("[0;1;5;7m"), 1, 1, 0xF8},
      {"ColoursReplaceOnlyTheirHalf", Esc("[1;33;44m") + Esc("[37;40m"), 1, 1, 0x0F},
      {"UnknownValuesChangeNothing", Esc("[2;4;38;39;48;90m"), 1, 1, 7},
      {"AnsiRedIsPcColour4", Esc("[31m"), 1, 1, 0x04},
      {"AnsiYellowIsPcColour6", Esc("[33m"), 1, 1, 0x06},
      {"AnsiBlueIsPcColour1", Esc("[34m"), 1, 1, 0x01},
      {"AnsiCyanIsPcColour3", Esc("[36m"), 1, 1, 0x03},
      {"AnsiCyanBackground", Esc("[46m"), 1, 1, 0x37},
      {"TenParametersAreKept", Esc("[1;1;1;1;1;1;1;1;1;31m"), 1, 1, 0x0C},
      {"TheEleventhParameterIsDropped", Esc("[1;1;1;1;1;1;1;1;1;1;31m"), 1, 1, 0x0F},
      {"MonochromeIgnoresColours", Esc("[31;44m"), 1, 1, 7, {}, kMonochrome},
      {"MonochromeKeepsBrightAndBlink", Esc("[1;5;32m"), 1, 1, 0x8F, {}, kMonochrome},
  };
}

// Tab stops are multiples of 8, so column 1 goes to 8 and column 8 to 16, and the cells passed
// over are not blanked. A line feed keeps the column. Filling the last cell of the window scrolls
// immediately rather than at the next character: "Z" is found in row 22 and "TOP" is gone.
std::vector<Case> ControlCases() {
  return {
      {"FormFeedClearsTheWindowInCyan", "ABC\f", 1, 1, 3,
       {{1, 1, Blanks(80), 3}, {23, 1, Blanks(80), 3}}},
      {"WritingRow23Column80ScrollsAtOnce", Esc("[1;1H") + "TOP" + Esc("[23;80H") + "Z", 23, 1, 7,
       {{1, 1, Dots(80)}, {22, 79, ".Z"}, {23, 1, Blanks(80), 7}}},
      {"TabFromColumn1GoesTo8", "\t", 1, 8, 7, {{1, 1, Dots(8)}}},
      {"TabFromColumn8GoesTo16", Esc("[1;8H") + "\t", 1, 16, 7},
      {"TabFromColumn75StopsAt80", Esc("[1;75H") + "\t", 1, 80, 7},
      {"BackspaceAtColumn1DoesNothing", "\b", 1, 1, 7, {{1, 1, "."}}},
      {"BackspaceBlanksInTheCurrentAttribute", "AB" + Esc("[32m") + "\b", 1, 2, 2,
       {{1, 1, "A", 7}, {1, 2, " ", 2}, {1, 3, "."}}},
      {"CarriageReturnAndLineFeed", Esc("[5;5H") + "\r\n", 6, 1, 7},
      {"LineFeedAtTheBottomScrolls", Esc("[23;5H") + "X\n", 23, 6, 7,
       {{22, 5, "X"}, {23, 1, Blanks(80)}}},
      {"NulAndBellAreDrawn", Bytes({0, 7}), 1, 3, 7, {{1, 1, Bytes({0, 7}) + "."}}},
  };
}

// In the repeat below, the 200 characters split as 11 + 80 + 80 + 29. Each of the first three
// parts fills row 23 and scrolls once, so the 11 end up three rows higher, in row 20.
std::vector<Case> AvatarCases() {
  // ^Y "A" 200 from row 23, column 70: 11 to the edge, two full rows, then 29.
  Case repeat_at_the_bottom = {"RepeatFromRow23Column70WrapsAndScrolls",
                               Esc("[23;70H") + Bytes({25, 'A', 200}), 23, 30, 7,
                               {{19, 1, Dots(80)},
                                {20, 1, Dots(69) + Repeated('A', 11)},
                                {21, 1, Repeated('A', 80)},
                                {22, 1, Repeated('A', 80)},
                                {23, 1, Repeated('A', 29) + Blanks(51)}}};
  // A pattern's length counts its encoded bytes: the nested case has six (22, 25, 1, x, 2, y),
  // which expand to "xxy" and then run twice. Area sizes for 12 and 13 are offsets from the
  // cursor, so 2 and 5 cover 3 rows by 6 columns. Scrolls take lines, top, left, bottom, right.
  // After a delete, "Y" replaces the digit that moved into column 10; had insert mode survived,
  // that digit would have been pushed right instead.
  return {
      repeat_at_the_bottom,
      {"LocateClampsIntoTheWindow", Bytes({22, 8, 30, 90}), 23, 80, 7},
      {"LocateAtZeroClampsToTheCorner", Bytes({22, 8, 0, 0}), 1, 1, 7},
      {"SetAttribute", Bytes({22, 1, 0x1F}) + "X", 1, 2, 0x1F, {{1, 1, "X", 0x1F}}},
      {"ArgumentBytesMayBeEscape", Bytes({22, 1, 27}) + "X", 1, 2, 0x1B, {{1, 1, "X", 0x1B}}},
      {"Blink", Bytes({22, 2}), 1, 1, 0x87},
      {"CursorUpOne", Esc("[5;5H") + Bytes({22, 3}), 4, 5, 7},
      {"CursorDownOne", Esc("[5;5H") + Bytes({22, 4}), 6, 5, 7},
      {"CursorLeftOne", Esc("[5;5H") + Bytes({22, 5}), 5, 4, 7},
      {"CursorRightOne", Esc("[5;5H") + Bytes({22, 6}), 5, 6, 7},
      {"OneStepMovesStopAtTheEdges",
       Bytes({22, 3, 22, 5}) + Esc("[23;80H") + Bytes({22, 4, 22, 6}), 23, 80, 7},
      {"ClearToEndOfLine", Esc("[5;75H") + Bytes({22, 7}), 5, 75, 7,
       {{5, 74, "." + Blanks(6)}}},
      {"UnknownCommandByteIsDrawn", Bytes({22, 'Q'}), 1, 2, 7, {{1, 1, "Q."}}},
      {"CommandZeroDrawsNul", Bytes({22, 0}), 1, 2, 7, {{1, 1, Bytes({0}) + "."}}},
      {"LeadInTwiceStillAwaitsACommand", Bytes({22, 22, 1, 0x1F}), 1, 1, 0x1F, {{1, 1, "."}}},
      {"AvatarOffDrawsTheArgumentsAsText", Bytes({22, 1, 0x1F}) + "X", 1, 4, 7,
       {{1, 1, Bytes({1, 0x1F}) + "X."}}, kAvatarOff},
      {"AvatarOffDropsRepeat", Bytes({25, 'A', 3}), 1, 3, 7, {{1, 1, "A" + Bytes({3}) + "."}},
       kAvatarOff},
      {"AvatarOffStillTakesFormFeed", "AB\f", 1, 1, 3, {{1, 1, Blanks(80), 3}}, kAvatarOff},
      {"InsertModeShiftsTheRowRight", kDigitsRow + Esc("[1;10H") + Bytes({22, 9}) + "X", 1, 11, 7,
       {{1, 1, kDigitsRow.substr(0, 9) + "X" + kDigitsRow.substr(9, 70)}}},
      {"DeleteCharacterShiftsBackAndBlanksTheEdge",
       kDigitsRow + Esc("[1;10H") + Bytes({22, 9}) + "X" + Esc("[1;10H") + Bytes({22, 14}), 1, 10,
       7, {{1, 1, kDigitsRow.substr(0, 79) + " "}}},
      {"DeleteCharacterEndsInsertMode",
       kDigitsRow + Esc("[1;10H") + Bytes({22, 9, 22, 14}) + "Y", 1, 11, 7,
       {{1, 1, kDigitsRow.substr(0, 9) + "Y" + kDigitsRow.substr(11, 69) + " "}}},
      {"RepeatIgnoresInsertMode", kDigitsRow + Esc("[1;1H") + Bytes({22, 9, 25, 'Z', 2}), 1, 3,
       7, {{1, 1, "ZZ" + kDigitsRow.substr(2)}}},
      {"PatternRepeat", Bytes({22, 25, 2, 'A', 'B', 3}), 1, 7, 7, {{1, 1, "ABABAB."}}},
      {"NestedPatternRepeat", Bytes({22, 25, 6, 22, 25, 1, 'x', 2, 'y', 2}), 1, 7, 7,
       {{1, 1, "xxyxxy."}}},
      {"PatternCountZeroDrawsNothing", Bytes({22, 25, 2, 'A', 'B', 0}) + "C", 1, 2, 7,
       {{1, 1, "C."}}},
      {"EmptyPatternTakesItsCountAndDrawsNothing", Bytes({22, 25, 0, 5}) + "C", 1, 2, 7,
       {{1, 1, "C."}}},
      {"PatternBytesAreInterpreted", Bytes({22, 25, 5}) + Esc("[1mQ") + Bytes({2}), 1, 3, 0x0F,
       {{1, 1, "QQ", 0x0F}}},
      // The nested repeat lacks its count, so it stays as bytes; fed, they start a
      // repeat whose count is the next byte of the stream.
      {"IncompleteNestedRepeatTakesItsCountFromTheStream",
       Bytes({22, 25, 4, 22, 25, 1, 'x', 1, 3}), 1, 4, 7, {{1, 1, "xxx."}}},
      // Fed 255 times, the three bytes 22, 25, 4 spell a repeat of 22, 25, 4, 22 with the
      // count 25, which would rebuild itself for ever; each such repeat is dropped and the
      // byte 4 after it is drawn: 85 times.
      {"PatternThatRebuildsItselfEnds", Bytes({22, 25, 3, 22, 25, 4, 255}) + "END", 2, 9, 7,
       {{1, 1, Repeated(4, 80)}, {2, 1, Repeated(4, 5) + "END."}}},
      {"ClearAreaIncludesBothCorners", Esc("[3;10H") + Bytes({22, 12, 0x1F, 2, 5}), 3, 10, 7,
       {{3, 9, ".", 7},
        {3, 10, Blanks(6), 0x1F},
        {4, 10, Blanks(6), 0x1F},
        {5, 10, Blanks(6), 0x1F},
        {3, 16, ".", 7},
        {6, 10, ".", 7}}},
      {"InitialiseAreaFillsWithTheCharacter", Esc("[3;10H") + Bytes({22, 13, 0x1F, '*', 2, 5}), 3,
       10, 7, {{3, 9, ".******.", -1}, {5, 10, "******", 0x1F}, {6, 10, "."}}},
      {"ClearAreaIsClampedIntoTheWindow", Esc("[22;78H") + Bytes({22, 12, 0x1F, 5, 5}), 22, 78, 7,
       {{22, 77, ".", 7}, {22, 78, Blanks(3), 0x1F}, {23, 78, Blanks(3), 0x1F}}},
      {"ScrollAreaUp",
       Esc("[2;1H") + "AAA" + Esc("[3;1H") + "BBB" + Bytes({22, 10, 1, 2, 1, 3, 80}), 3, 4, 7,
       {{1, 1, "."}, {2, 1, "BBB."}, {3, 1, Blanks(80)}, {4, 1, "."}}},
      {"ScrollAreaDown",
       Esc("[2;1H") + "AAA" + Esc("[3;1H") + "BBB" + Bytes({22, 11, 1, 2, 1, 3, 80}), 3, 4, 7,
       {{1, 1, "."}, {2, 1, Blanks(80)}, {3, 1, "AAA."}, {4, 1, "."}}},
      {"ScrollAreaOfZeroLinesBlanksIt", Esc("[2;1H") + "AAA" + Bytes({22, 10, 0, 2, 1, 3, 80}), 2,
       4, 7, {{2, 1, Blanks(80)}, {3, 1, Blanks(80)}, {4, 1, "."}}},
      {"ScrollAreaCornersAreClamped", Esc("[23;1H") + "LAST" + Bytes({22, 10, 1, 20, 0, 99, 99}),
       23, 5, 7, {{19, 1, "."}, {22, 1, "LAST."}, {23, 1, Blanks(80)}}},
      {"ScrollAreaOnlyMovesItsColumns",
       Esc("[2;1H") + "AAA" + Esc("[3;1H") + "BBB" + Bytes({22, 10, 1, 2, 2, 3, 80}), 3, 4, 7,
       {{2, 1, "ABB."}, {3, 1, "B" + Blanks(79)}}},
  };
}

// Music begins only once F follows ESC [M; with another byte there, that byte and the rest are
// drawn. Byte 14 ends the music and is swallowed, while an ESC ends it and also opens the next
// sequence. Bytes 22 and 25 inside the music must not start an AVATAR command.
std::vector<Case> MusicCases() {
  return {
      {"MusicIsSwallowed", Esc("[MF") + "T120L4CDEF" + Bytes({14}) + "OK", 1, 3, 7,
       {{1, 1, "OK."}}},
      {"MNotFollowedByFIsText", Esc("[MB") + "CD", 1, 4, 7, {{1, 1, "BCD."}}},
      {"EscapeEndsMusicAndStartsASequence", Esc("[MF") + "CDE" + Esc("[1;33m") + "X", 1, 2, 0x0E,
       {{1, 1, "X.", -1}, {1, 1, "X", 0x0E}}},
      {"MusicTextHoldsAvatarCodesUninterpreted",
       Esc("[MF") + Bytes({22, 1, 0x1F, 25, 'A', 5, 14}) + "K", 1, 2, 7, {{1, 1, "K."}}},
  };
}

// ANSI positions are relative to the window, AVATAR locate and tab stops to the screen: a tab from
// column 11 stops at 16. ESC [5;10H lands on row 10, column 20, so A to K fill columns 20 to 30,
// the window scrolls and L starts the new row. In the window reaching column 90, A to K show, L to
// U fall past the screen and V begins row 2.
std::vector<Case> WindowCases() {
  return {
      {"PositionsCountFromTheWindowCorner", Esc("[1;1H"), 6, 11, 7, {}, kSmallWindow},
      {"PositionsStopAtTheWindowEdges", Esc("[99;99H"), 10, 30, 7, {}, kSmallWindow},
      {"LocateTakesScreenPositions", Bytes({22, 8, 8, 20}), 8, 20, 7, {}, kSmallWindow},
      {"TextWrapsAndScrollsInsideTheWindow", Esc("[5;10H") + "ABCDEFGHIJKL", 10, 12, 7,
       {{9, 10, ".", 7},
        {9, 20, "ABCDEFGHIJK."},
        {10, 10, ".L", -1},
        {10, 13, Blanks(18)},
        {10, 31, "."}},
       kSmallWindow},
      {"FormFeedClearsOnlyTheWindow", "\f", 6, 11, 3,
       {{6, 10, ".", 7}, {6, 11, Blanks(20), 3}, {6, 31, ".", 7}}, kSmallWindow},
      {"TabStopsCountFromTheScreenEdge", "\t", 6, 16, 7, {}, kSmallWindow},
      {"CellsPastTheScreenEdgeAreDropped", "ABCDEFGHIJKLMNOPQRSTUVWXY", 2, 74, 7,
       {{1, 69, ".ABCDEFGHIJK"}, {2, 1, Dots(69) + "VWXY."}}, kPastTheRightEdge},
  };
}

// clang-format on

std::string Describe(const std::string& text) {
  std::string shown;
  // Read as unsigned so that bytes from 128 up print as 128 to 255 and not as negative numbers
  // where char is signed.
  for (unsigned char byte : text) {
    if (byte >= 32 && byte < 127) {
      shown.push_back(static_cast<char>(byte));
    } else {
      // Control and high bytes appear by number, ESC as <27>, so a failure message stays readable
      // and sends no raw codes to the tester's own terminal.
      shown += "<" + std::to_string(byte) + ">";
    }
  }
  return shown;
}

// Runs the case one byte at a time and checks it against the table, then uses that result as the
// reference for runs cut in two. A parser that lost its state between two calls would fail in one
// or the other.
void Check(const Case& test) {
  // Many cases share one TEST, so this trace is what tells which of them a failure belongs to.
  SCOPED_TRACE(test.name + ": " + Describe(test.input));
  Terminal terminal(test.setup);
  for (char byte : test.input) {
    // The explicit length matters: inputs contain NUL bytes, which a view built from a plain C
    // string would end at.
    terminal.Feed(std::string_view(&byte, 1));
    // Checked after each byte, so a cursor that strays and comes back is still caught. A failure
    // returns from Check only, and the caller's loop goes on with the next case.
    ASSERT_TRUE(terminal.CursorInWindow());
  }
  EXPECT_EQ(terminal.emulator().row(), test.row);
  EXPECT_EQ(terminal.emulator().column(), test.column);
  EXPECT_EQ(terminal.emulator().attribute(), test.attribute);
  EXPECT_TRUE(terminal.OutsideUntouched());
  for (const Cells& expected : test.cells) {
    std::string text;
    for (size_t index = 0; index < expected.text.size(); ++index) {
      Cell cell = terminal.screen().At(expected.row, expected.column + static_cast<int>(index));
      text.push_back(static_cast<char>(cell.character));
      if (expected.attribute >= 0) {
        EXPECT_EQ(cell.attribute, expected.attribute)
            << "row " << expected.row << " column " << expected.column + static_cast<int>(index);
      }
    }
    // Both sides go through Describe so that a mismatch in drawn control bytes, such as NUL or 4,
    // can be read in the report.
    EXPECT_EQ(Describe(text), Describe(expected.text))
        << "from row " << expected.row << " column " << expected.column;
  }

  // Despite its name this is the result of the byte-by-byte run above.
  const Snapshot whole = terminal.Take();
  // Both parts hold at least one byte, so an input of a single byte has no cut to try.
  for (size_t cut = 1; cut < test.input.size(); ++cut) {
    // Each cut needs a fresh terminal, since the screen, attribute and parser state of the last
    // run would carry over.
    Terminal split(test.setup);
    split.Feed(std::string_view(test.input).substr(0, cut));
    split.Feed(std::string_view(test.input).substr(cut));
    // The snapshot covers cells, cursor and attribute but not the parser state. A failure does not
    // stop the loop, so every bad cut is listed.
    EXPECT_TRUE(split.Take() == whole) << "split after byte " << cut;
  }
}

TEST(LocalEmulator, AnsiSequences) {
  // The vector returned by the call lives until the loop ends, so the reference to each case stays
  // valid.
  for (const Case& test : AnsiCases()) Check(test);
}

TEST(LocalEmulator, ColourRules) {
  for (const Case& test : ColourCases()) Check(test);
}

TEST(LocalEmulator, ControlBytes) {
  for (const Case& test : ControlCases()) Check(test);
}

TEST(LocalEmulator, AvatarCodes) {
  for (const Case& test : AvatarCases()) Check(test);
}

TEST(LocalEmulator, AnsiMusic) {
  for (const Case& test : MusicCases()) Check(test);
}

TEST(LocalEmulator, SmallerWindow) {
  for (const Case& test : WindowCases()) Check(test);
}

TEST(LocalEmulator, ResetLeavesTheScreenAndRestoresTheStartingState) {
  Terminal terminal;
  LocalEmulator& emulator = terminal.emulator();
  // Sets up everything the reset has to undo: colour 0x1E, a cursor and a saved position at row 5,
  // column 5, and a music text still open. The music comes last so that the parser is inside it
  // when the reset arrives.
  emulator.EmulateText(Esc("[1;33;44m") + "AB" + Esc("[5;5H") + Esc("[s") + Esc("[MF") + "CD");
  emulator.ResetEmulator();
  EXPECT_EQ(emulator.attribute(), 7);
  EXPECT_EQ(emulator.row(), 1);
  EXPECT_EQ(emulator.column(), 1);
  EXPECT_EQ(emulator.state().parser_state, ParserState::kText);
  EXPECT_TRUE(emulator.state().music_text.empty());
  // Not inside a music text any more: the next text is drawn, and the cells are kept.
  emulator.EmulateText("Z" + Esc("[u"));
  // "Z" replaces the "A" at the corner in attribute 7, so the colour set before the reset is no
  // longer in force.
  EXPECT_EQ(terminal.screen().At(1, 1), (Cell{'Z', 7}));
  // Drawn before the reset and still there in its old colour, which shows that the reset did not
  // clear the screen.
  EXPECT_EQ(terminal.screen().At(1, 2), (Cell{'B', 0x1E}));
  // Drawing "Z" moved the cursor to column 2, so it is the restore that brings it back to the
  // corner. Had the saved position outlived the reset, this would be row 5, column 5.
  EXPECT_EQ(emulator.row(), 1);
  EXPECT_EQ(emulator.column(), 1);
}

TEST(LocalEmulator, ScrollAreaOfZeroLinesUsesTheWindowBottomSetting) {
  // With a setting of 1, a scroll of 0 lines moves the area by one line.
  Terminal terminal;
  LocalEmulator& emulator = terminal.emulator();
  // Has to come before the scroll code is fed, because the setting decides what its count of 0
  // means.
  emulator.SetWindowBottomSetting(1);
  // The arguments after 22, 10 are 0 lines, top 2, left 1, bottom 3, right 80: rows 2 and 3 at
  // full width.
  emulator.EmulateText(Esc("[2;1H") + "AAA" + Esc("[3;1H") + "BBB" +
                       Bytes({22, 10, 0, 2, 1, 3, 80}));
  // Row 3 moved up by one. With the setting left alone, the same bytes blank both rows, as
  // ScrollAreaOfZeroLinesBlanksIt expects. The fourth character is a starting dot that moved along
  // with "BBB".
  EXPECT_EQ(terminal.screen().RowText(2).substr(0, 4), "BBB.");
  EXPECT_EQ(terminal.screen().RowText(3), Blanks(80));
}

}  // namespace
}  // namespace hgp::doorkit::testing
