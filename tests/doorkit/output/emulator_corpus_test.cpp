// Real BBS screens through the emulator: every one draws without leaving the window, and
// the ANSI and AVATAR forms of the same screen draw the same visible picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doorkit/output/emulator_harness.hpp"

namespace hgp::doorkit::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kScreens = fs::path(HGP_CORPUS_DIR) / "ansi";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<fs::path> ScreenFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kScreens)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".ans" || extension == ".avt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Drawn as the door draws a screen: after ClearScreen's own codes.
Terminal Drawn(const std::string& bytes) {
  Terminal terminal;
  terminal.Feed(Esc("[0m") + Esc("[2J") + bytes);
  return terminal;
}

TEST(LocalEmulatorCorpus, EveryScreenDrawsInsideTheWindow) {
  const std::vector<fs::path> files = ScreenFiles();
  ASSERT_GE(files.size(), 30u);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    Terminal terminal;
    for (char byte : bytes) {
      terminal.Feed(std::string_view(&byte, 1));
      ASSERT_TRUE(terminal.CursorInWindow());
    }
    EXPECT_TRUE(terminal.OutsideUntouched());
  }
}

bool ShowsAGlyph(Cell cell) {
  return cell.character != ' ' && cell.character != 0 && cell.character != 255;
}

TEST(LocalEmulatorCorpus, AnsiAndAvatarFormsDrawTheSameScreen) {
  for (const char* name : {"ny2008_intro", "ny2008_win"}) {
    SCOPED_TRACE(name);
    Terminal ansi = Drawn(ReadFile(kScreens / "avatar_pairs" / (std::string(name) + ".ans")));
    Terminal avatar = Drawn(ReadFile(kScreens / "avatar_pairs" / (std::string(name) + ".avt")));
    int glyphs = 0;
    for (int row = 1; row <= 23; ++row) {
      for (int column = 1; column <= 80; ++column) {
        Cell a = ansi.screen().At(row, column);
        Cell b = avatar.screen().At(row, column);
        if (ShowsAGlyph(a) || ShowsAGlyph(b)) {
          ++glyphs;
          EXPECT_EQ(a, b) << "row " << row << " column " << column;
        } else {
          EXPECT_EQ(a.attribute >> 4, b.attribute >> 4) << "row " << row << " column " << column;
        }
      }
    }
    EXPECT_GT(glyphs, 300);
  }
}

TEST(LocalEmulatorCorpus, ChosenCellsOfTheIntroScreen) {
  // Read off the bytes of both files: corners of the frame in bright white, a dot that
  // follows ESC "[8C" in one and ^Y " " 8 in the other, and the double bars that start
  // row 2 in light cyan (four of them from ^Y in the AVATAR form).
  for (const char* file : {"ny2008_intro.ans", "ny2008_intro.avt"}) {
    SCOPED_TRACE(file);
    Terminal terminal = Drawn(ReadFile(kScreens / "avatar_pairs" / file));
    EXPECT_EQ(terminal.screen().At(1, 1), (Cell{0xC9, 0x0F}));
    EXPECT_EQ(terminal.screen().At(1, 11), (Cell{0xC9, 0x0F}));
    EXPECT_EQ(terminal.screen().At(1, 20), (Cell{0xFA, 0x0F}));
    EXPECT_EQ(terminal.screen().At(2, 1), (Cell{0xBA, 0x0B}));
    EXPECT_EQ(terminal.screen().At(2, 4), (Cell{0xBA, 0x0B}));
  }
}

}  // namespace
}  // namespace hgp::doorkit::testing
