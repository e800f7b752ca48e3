// The sysop's preview draws a screen file as the door sends it after a clear screen.
#include "startup/preview.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace hgp::startup {
namespace {

// The hex cell of row and column in the cells form.
std::string CellAt(const std::string& cells, int row, int column) {
  return cells.substr(static_cast<size_t>((row - 1) * 321 + (column - 1) * 4), 4);
}

TEST(PreviewTest, CellsShowTheScreenAsTheDoorDrawsIt) {
  // A line in bright yellow on blue, a line with a lone CR inside it, and a SAUCE record.
  std::string file = "\x1b[1;33;44mAB\x1b[0m\r\nxy\rZ\r\n";
  file += '\x1a';
  std::string sauce = "SAUCE00Title";
  sauce.resize(128, ' ');
  file += sauce;
  const std::string cells = PreviewScreenFile(file, PreviewFormat::kCells);
  EXPECT_EQ(CellAt(cells, 1, 1), "411E");
  EXPECT_EQ(CellAt(cells, 1, 2), "421E");
  EXPECT_EQ(CellAt(cells, 1, 3), "2007");
  // The lone CR went back to column 1, as it does on the caller's terminal.
  EXPECT_EQ(CellAt(cells, 2, 1), "5A07");
  EXPECT_EQ(CellAt(cells, 2, 2), "7907");
  // Nothing of the SAUCE record, and no status area: rows 3 to 25 are blank.
  std::string blank_row;
  for (int i = 0; i < 80; ++i) blank_row += "2007";
  for (int row : {3, 24, 25}) EXPECT_EQ(cells.substr((row - 1) * 321, 320), blank_row) << row;
  EXPECT_THAT(cells, ::testing::EndsWith("\ncursor 3 1 attribute 07\n"));
  EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), 26);
}

TEST(PreviewTest, TextIsTheCharactersAsUnicode) {
  const std::string text = PreviewScreenFile("\xc9\xcd\xbb Hi\r\n", PreviewFormat::kText);
  EXPECT_THAT(text, ::testing::StartsWith("╔═╗ Hi\n"));
}

TEST(PreviewTest, AvatarCodesAreDrawnToo) {
  // ^V^A with an attribute sets the colour, as the kit's emulator does with AVATAR on.
  const std::string cells = PreviewScreenFile("\x16\x01\x1fW\r\n", PreviewFormat::kCells);
  EXPECT_EQ(CellAt(cells, 1, 1), "571F");
}

}  // namespace
}  // namespace hgp::startup
