// Case, blanks, padding, controls and drive letters as the door treats them, and the colour order
// between the PC and ANSI.
#include "platform/text/text.hpp"

#include <gtest/gtest.h>

#include "platform/text/pc_colours.hpp"

namespace hgp::platform {
namespace {

TEST(Text, CaseChangesAsciiLettersOnly) {
  // The PC character set's upper half (here a-acute, 0xA0, and a block, 0xDB) and the
  // bytes around the letters pass through.
  EXPECT_EQ(UpperCase("john smith-o'neil \xA0\xDB@[`{"), "JOHN SMITH-O'NEIL \xA0\xDB@[`{");
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiLower('\xC4'), '\xC4');
  EXPECT_TRUE(SameIgnoringCase("Messages", "MESSAGES"));
  EXPECT_FALSE(SameIgnoringCase("MESSAGE", "MESSAGES"));
  EXPECT_FALSE(SameIgnoringCase("\xE1", "\xC1")) << "no folding above 127";
}

TEST(Text, TrimmingTakesBlanksOnlyAndOnlyAtTheEnds) {
  EXPECT_EQ(TrimBlanks("  JOHN  SMITH "), "JOHN  SMITH");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("\tx\t"), "\tx\t");
  EXPECT_EQ(TrimLeadingBlanks("  C:\\BBS\\DOOR.SYS  "), "C:\\BBS\\DOOR.SYS  ");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("  "));
  EXPECT_FALSE(IsBlank(" \t"));
}

TEST(Text, ZeroPaddingFillsToTheWidthAndCutsNothing) {
  EXPECT_EQ(ZeroPadded("7", 3), "007");
  EXPECT_EQ(ZeroPadded("42", 3), "042");
  EXPECT_EQ(ZeroPadded("", 3), "000");
  EXPECT_EQ(ZeroPadded("1042", 3), "1042");
}

TEST(Text, ADriveIsALetterAndAColon) {
  EXPECT_TRUE(StartsWithDrive("C:\\RA"));
  EXPECT_TRUE(StartsWithDrive("d:NAME"));
  EXPECT_FALSE(StartsWithDrive("1:\\RA"));
  EXPECT_FALSE(StartsWithDrive("C"));
  EXPECT_FALSE(StartsWithDrive("\\HGP-CONF.ANS"));
  EXPECT_FALSE(StartsWithDrive("[:"));
}

TEST(Text, ControlsAreBlankedByteForByteAndThePcLettersKept) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::string blanked = ShownText(every_byte);
  ASSERT_EQ(blanked.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    // ESC, CSI's 7-bit form, and every other C0 byte a terminal acts on; DEL too. The
    // upper half is CP437's letters and graphics: 0x9B is the cent sign, not a CSI.
    const bool control = byte < 32 || byte == 127;
    EXPECT_EQ(blanked[byte], control ? ' ' : static_cast<char>(byte)) << byte;
  }
  EXPECT_EQ(ShownText("\x1b[2J\x1b]0;x\x07 \x9b"
                      "6n"),
            " [2J ]0;x  \x9b"
            "6n");
}

TEST(PcColours, BlueAndRedSwapAsDoCyanAndBrown) {
  // PC: 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown. ANSI: 1 red, 2 green,
  // 3 yellow, 4 blue, 5 magenta, 6 cyan.
  const std::pair<int, int> pc_to_ansi[] = {{0, 0}, {1, 4}, {2, 2}, {3, 6},
                                            {4, 1}, {5, 5}, {6, 3}, {7, 7}};
  for (const auto& [pc, ansi] : pc_to_ansi) {
    EXPECT_EQ(AnsiColourOfPc(pc), ansi) << pc;
    EXPECT_EQ(AnsiColourOfPc(pc + 8), ansi) << "a bright colour's low bits";
    EXPECT_EQ(PcColourOfAnsi(ansi), pc) << ansi;
  }
}

}  // namespace
}  // namespace hgp::platform
