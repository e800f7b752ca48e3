// The line editor as the caller meets it: what is typed, what comes back on the line,
// and what the door gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using platform::PcColour;

using hgp::testing::AltKey;
using hgp::testing::CallHarness;
using hgp::testing::ExtendedKey;
using hgp::testing::Key;

// What TypeAtPrompt brings back from one call: the text the door got, the caller's length variable
// as InputLine left it, and the bytes sent.
struct Typed {
  std::string result;
  int maximum_length_after = 0;
  std::string sent;  // everything after the prompt was shown
};

// Shows the prompt "? " with a field of `length` in yellow on blue and types `keys`.
Typed TypeAtPrompt(int length, std::string_view keys, CallHarness& call) {
  // Every key is queued before the kit runs, so `keys` has to contain the "\r" that ends the
  // entry.
  call.Caller(keys);
  Typed typed;
  call.RunKit([&](DoorKit& kit) {
    // What start-up sent is dropped here, so that `sent` begins with the prompt itself.
    call.ClearSent();
    // The colours are given, never written back.
    kit.InputLine("? ", typed.result, PcColour::kYellow, PcColour::kBlue, length);
    // InputLine takes the length by reference and may rewrite it: -3 goes in and 3 comes out.
    typed.maximum_length_after = length;
    // Output is gathered until a wait or a flush. No wait follows the Enter, so without this the
    // closing colour codes and line break could be missing from `sent`.
    kit.FlushOutput();
    typed.sent = call.sent();
  });
  return typed;
}

// The prompt, then bold, yellow and blue, then three blanks that paint the field, then three
// columns back so that typing starts in its first cell.
const std::string kField3 = "? \x1b[1m\x1b[33m\x1b[44m   \x1b[3D";
// Enter resets bold and the blue background, sets light grey again, the colour the caller had
// before the prompt, and ends the line.
const std::string kRestore = "\x1b[0m\x1b[37m\r\n";

struct EditCase {
  const char* name;
  int length;
  std::string keys;
  std::string result;
  std::string sent;
};

// Found by GoogleTest through the argument's type, so a failing case shows its name instead of a
// dump of its fields.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class InputLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(InputLineTest, EchoesAndReturnsWhatWasTyped) {
  const EditCase& c = GetParam();
  CallHarness call;
  Typed typed = TypeAtPrompt(c.length, c.keys, call);
  EXPECT_EQ(typed.result, c.result);
  EXPECT_EQ(typed.sent, c.sent);
}

// A dropped key has no echo, and each erased character costs one "\b \b". In
// DeleteIsABackspaceToo, "xy", DEL, "z" and three DELs erase y, then z, then x, and the last DEL
// finds an empty entry and sends nothing. The literal "abc\x1b" stops before "d" because d is a
// hex digit and would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineTest,
    ::testing::Values(EditCase{"LengthOneDropsTheSecondKey", 1, "ab\r", "a",
                               "? \x1b[1m\x1b[33m\x1b[44m \x1b[1Da" + kRestore},
                      EditCase{"BackspaceOnAnEmptyEntrySendsNothing", 3, "\b\bx\r", "x",
                               kField3 + "x" + kRestore},
                      EditCase{"BackspaceDropsTheLastCharacter", 3, "xy\bz\r", "xz",
                               kField3 + "xy\b \bz" + kRestore},
                      EditCase{"DeleteIsABackspaceToo", 3, "xy\x7fz\x7f\x7f\x7f\r", "",
                               kField3 + "xy\b \bz\b \b\b \b" + kRestore},
                      EditCase{"EscapeErasesTheWholeEntry", 3,
                               "abc\x1b"
                               "d\r",
                               "d", kField3 + "abc\b \b\b \b\b \bd" + kRestore},
                      EditCase{"ACursorKeyFromTheCallerIsEscapeThenText", 3, "ab\x1b[A\r", "[A",
                               kField3 + "ab\b \b\b \b[A" + kRestore},
                      EditCase{"EnterAtOnce", 3, "\r", "", kField3 + kRestore},
                      EditCase{"LengthZeroTakesOnlyEnter", 0, "abc\r", "",
                               "? \x1b[1m\x1b[33m\x1b[44m\x1b[0D" + kRestore},
                      EditCase{"HighBytesAreKeptAndControlsDropped", 3,
                               "\xe9\x01\x0c\x07\x9b\x1f\x82\r", "\xe9\x9b\x82",
                               kField3 + "\xe9\x9b\x82" + kRestore}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The sign only asks for upper case and the size is still the field's width, so -3 takes up to
// three characters.
TEST(InputLineTest, ANegativeLengthUpperCasesAndIsMadePositive) {
  CallHarness call;
  Typed typed = TypeAtPrompt(-3, "ab\r", call);
  EXPECT_EQ(typed.result, "AB");
  EXPECT_EQ(typed.maximum_length_after, 3);
}

TEST(InputLineTest, ALocalFunctionKeyIsIgnoredAndLocalKeysType) {
  CallHarness call;
  call.Sysop(ExtendedKey(platform::scan::kF1)).Sysop(Key('q')).Sysop(Key('\r'));
  std::string result;
  call.RunKit([&](DoorKit& kit) {
    int length = 5;
    kit.InputLine("", result, PcColour::kLightGrey, PcColour::kBlack, length);
  });
  EXPECT_EQ(result, "q");
}

TEST(InputLineTest, BlackOnBlackHidesTheFieldAndTheEcho) {
  CallHarness call;
  call.Caller("x\r");
  std::string result;
  // Starts at a value other than the expected 0x00, so the test fails if the body never reads the
  // cell.
  uint8_t echo_attribute = 0xFF;
  call.RunKit([&](DoorKit& kit) {
    int length = 1;
    kit.InputLine("Enter: ", result, PcColour::kBlack, PcColour::kBlack, length);
    // "Enter: " fills columns 1 to 7 of the first row, so the echoed x is in column 8.
    echo_attribute = call.screen().At(1, 8).attribute;
  });
  EXPECT_EQ(result, "x");
  EXPECT_EQ(echo_attribute, 0x00);
}

TEST(InputLineTest, TheColourBeforeThePromptComesBack) {
  CallHarness call;
  call.Caller("\r");
  uint8_t after = 0;
  call.RunKit([&](DoorKit& kit) {
    kit.SetColour(PcColour::kLightCyan, PcColour::kBlue);
    std::string result;
    int length = 4;
    kit.InputLine("", result, PcColour::kBlack, PcColour::kLightGrey, length);
    after = kit.emulator().attribute();
  });
  // Blue is 1 and light cyan is 11, so the attribute is 1 * 16 + 11 = 0x1B.
  EXPECT_EQ(after, 0x1B);
}

}  // namespace
}  // namespace hgp::doorkit
