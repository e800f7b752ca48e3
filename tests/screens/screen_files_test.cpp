// Checks the door's own screen files as a caller's terminal draws them: each fits the
// 23 rows above the status area and the 79 columns that never wrap, uses only codes the
// door's local mirror understands, and leaves free the places the door writes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/files.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/text/cp437.hpp"
#include "startup/preview.hpp"
#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"

namespace {

constexpr int kTerminalRows = 25;
constexpr int kColumns = 80;
constexpr int kPictureRows = 23;

using Cell = hgp::testing::CallerCell;

// An 80 by 25 ANSI terminal (libvterm) fed CP437 bytes, counting the lines it scrolls
// away; a cell is read with reverse video undone, as the caller sees it.
class CallerTerminal {
 public:
  explicit CallerTerminal(int columns = kColumns)
      : terminal_({.rows = kTerminalRows, .columns = columns}) {}
  void Feed(std::string_view bytes) { terminal_.Feed(bytes); }
  // Rows and columns from 1, as the door counts them.
  Cell At(int row, int column) const { return terminal_.Seen(row, column); }
  std::u32string RowText(int row) const { return terminal_.RowGlyphs(row); }
  std::pair<int, int> Cursor() const { return terminal_.Cursor(); }
  int scrolled_lines() const { return terminal_.scrolled_lines(); }

 private:
  hgp::testing::CallerTerminal terminal_;
};

std::string ReadScreen(const std::string& name) {
  return hgp::testing::ReadFileBytes(std::string(HGP_SOURCE_DIR) + "/screens/" + name);
}

// Text the caller already has on screen before the picture arrives.
std::string ScreenFullOfText() {
  std::string text = "\x1b[H";
  for (int row = 1; row <= kPictureRows; ++row) {
    text += std::string(79, 'X');
    if (row < kPictureRows) text += "\r\n";
  }
  return text;
}

// The door's local mirror draws as text any code it does not know, and wraps the moment a
// character lands in column 80; the caller's terminal does neither. Returns what is wrong.
std::string CodesTheMirrorCannotFollow(const std::string& bytes) {
  constexpr std::string_view kFinals = "HfABCDsuJKm";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
        return "a CR without LF at " + std::to_string(i);
    } else if (byte == '\n') {
      if (i == 0 || bytes[i - 1] != '\r') return "an LF without CR at " + std::to_string(i);
    } else if (byte == 0x1B) {
      size_t j = i + 1;
      if (j >= bytes.size() || bytes[j] != '[') return "an ESC without [ at " + std::to_string(i);
      ++j;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
        ++j;
      if (j >= bytes.size() || kFinals.find(bytes[j]) == std::string_view::npos) {
        return "an unknown code at " + std::to_string(i);
      }
      i = j;
    } else if (byte < 0x20 || byte == 0x7F) {
      return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
    }
  }
  if (!bytes.ends_with("\r\n")) return "a last line without CR LF";
  return "";
}

// Whether a line holds a code that places the cursor (so its row may change).
bool MovesTheCursor(const std::string& text) {
  for (size_t i = text.find('\x1b'); i != std::string::npos; i = text.find('\x1b', i + 1)) {
    size_t j = i + 2;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';'))
      ++j;
    if (j < text.size() && std::string_view("HfABJu").find(text[j]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

struct ScreenCase {
  const char* file;
  // Line ends the door itself writes after the picture before the screen is next
  // cleared: the cursor must still be on row 23 or above after them.
  int rows_after;
};

const ScreenCase kScreens[] = {
    {"HGP-EXEC.ANS", 1},  // "Enter: " and its line end
    {"HGP-CONF.ANS", 7},  // two questions, two answers, two empty lines, one notice
    {"HGP-MENU.ANS", 0},  // overlays by position only
    {"HGP-HELP.ANS", 1},  // the invisible Enter field and its line end
    {"HGP-EXIT.ANS", 1},
    {"HGP-AREA.ANS", 19},  // a page of 17 areas, an empty line, the More or Select prompt
    {"HGP-ADD.ANS", 19},   // name, price, rule, 3 lines of text, 10 description lines, 1 more
    {"HGP-KILL.ANS", 4},   // the number, two empty lines, "Advert Deleted!"
    {"HGP-MSG2.ANS", 15},  // three header lines, the rule, ten text lines, an empty line
    {"HGP-MSG.ANS", 11},   // an empty line and ten text lines
};

void PrintTo(const ScreenCase& picture, std::ostream* out) {
  *out << picture.file;
}

class ScreenFile : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenFile, ClearsAndFitsAboveTheStatusAreaWithoutWrapping) {
  const std::string bytes = ReadScreen(GetParam().file);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(CodesTheMirrorCannotFollow(bytes), "");

  // One column wider than the caller's screen, so that a line reaching column 80, even
  // with a blank, shows as a cursor in column 81 instead of a wrap deferred out of sight.
  CallerTerminal terminal(kColumns + 1);
  terminal.Feed(ScreenFullOfText());
  size_t start = 0;
  for (int line = 1; start < bytes.size(); ++line) {
    const size_t end = std::min(bytes.find("\r\n", start), bytes.size());
    const std::string text = bytes.substr(start, end - start);
    const int row_before = terminal.Cursor().first;
    terminal.Feed(text);
    const auto [row, column] = terminal.Cursor();
    EXPECT_LE(column, kColumns) << "line " << line << " reaches column 80";
    if (!MovesTheCursor(text)) {
      EXPECT_EQ(row, row_before) << "line " << line << " wraps";
    }
    terminal.Feed("\r\n");
    start = end + 2;
  }

  EXPECT_EQ(terminal.scrolled_lines(), 0);
  for (int row = 1; row <= kTerminalRows; ++row) {
    for (int column = 1; column <= kColumns + 1; ++column) {
      const Cell cell = terminal.At(row, column);
      EXPECT_NE(cell.glyph, U'X') << "left over at row " << row << ", column " << column;
      if (row > kPictureRows || column >= kColumns) {
        EXPECT_TRUE(cell.blank()) << "drawn at row " << row << ", column " << column;
      }
    }
  }
  const auto [row, column] = terminal.Cursor();
  EXPECT_EQ(column, 1);
  EXPECT_LE(row + GetParam().rows_after, kPictureRows) << "the door's own lines would scroll";
}

// The sysop's mirror, drawn by the door's own emulator, must show what the caller's
// terminal shows: the same glyph and colours in every cell, the cursor in the same place.
TEST_P(ScreenFile, TheDoorsMirrorShowsWhatTheCallerSees) {
  const std::string bytes = ReadScreen(GetParam().file);
  hgp::platform::LocalScreen mirror;
  hgp::startup::DrawScreenFile(bytes, mirror);

  CallerTerminal terminal;
  for (const std::string& line : hgp::platform::ScreenFileLines(bytes)) {
    terminal.Feed(line);
    terminal.Feed("\r\n");
  }
  for (int row = 1; row <= kTerminalRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const hgp::platform::Cell cell = mirror.At(row, column);
      const Cell seen = terminal.At(row, column);
      ASSERT_EQ(static_cast<char32_t>(hgp::platform::kCp437[cell.character]), seen.glyph)
          << "row " << row << ", column " << column;
      ASSERT_EQ(cell.attribute / 16 % 8, seen.background) << "row " << row << ", column " << column;
      if (seen.glyph != U' ') {
        ASSERT_EQ(cell.attribute % 16, seen.foreground) << "row " << row << ", column " << column;
      }
    }
  }
  EXPECT_EQ(std::make_pair(mirror.cursor_row(), mirror.cursor_column()), terminal.Cursor());
}

INSTANTIATE_TEST_SUITE_P(AllPictures, ScreenFile, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& picture) {
                           std::string name = picture.param.file;
                           return name.substr(4, name.find('.') - 4);
                         });

TEST(MenuScreen, LeavesTheVersionFieldBlueRowTwentyEmptyAndNamesTheSixKeys) {
  CallerTerminal terminal;
  terminal.Feed(ReadScreen("HGP-MENU.ANS"));
  for (int column = 37; column <= 41; ++column) {
    const Cell cell = terminal.At(8, column);
    EXPECT_EQ(cell.glyph, U' ') << "column " << column;
    EXPECT_EQ(cell.background, 1) << "column " << column;
  }
  for (int column = 1; column <= kColumns; ++column) {
    EXPECT_TRUE(terminal.At(20, column).blank()) << "row 20, column " << column;
  }
  std::u32string text;
  for (int row = 1; row <= kPictureRows; ++row) text += terminal.RowText(row);
  for (const std::u32string key : {U"[A]", U"[V]", U"[D]", U"[C]", U"[H]", U"[Q]"}) {
    EXPECT_NE(text.find(key), std::u32string::npos);
  }

  // What the door then writes there reads as it should.
  terminal.Feed("\x1b[8;37H\x1b[1m\x1b[32m\x1b[44m1.41.");
  EXPECT_EQ(terminal.At(8, 37).glyph, U'1');
  EXPECT_EQ(terminal.At(8, 41).glyph, U'.');
  EXPECT_EQ(terminal.At(8, 41).background, 1);
}

TEST(AddScreen, LeavesTheCursorAtTheStartOfRowFour) {
  CallerTerminal terminal;
  terminal.Feed(ScreenFullOfText());
  terminal.Feed(ReadScreen("HGP-ADD.ANS"));
  EXPECT_EQ(terminal.Cursor(), std::make_pair(4, 1));
  EXPECT_TRUE(terminal.At(4, 1).blank());
}

// The rule is drawn where the cursor stands, under text that must stay.
TEST(LineScreen, IsOneRuleDrawnInPlace) {
  const std::string bytes = ReadScreen("HGP-LINE.ANS");
  EXPECT_EQ(CodesTheMirrorCannotFollow(bytes), "");
  CallerTerminal terminal;
  terminal.Feed(ScreenFullOfText());
  terminal.Feed("\x1b[10;1H");
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, 1));
  EXPECT_EQ(terminal.At(9, 1).glyph, U'X');
  EXPECT_EQ(terminal.At(11, 1).glyph, U'X');
  EXPECT_NE(terminal.At(10, 1).glyph, U'X');
  EXPECT_TRUE(terminal.At(10, kColumns).blank());
  EXPECT_EQ(terminal.scrolled_lines(), 0);
}

TEST(KillScreen, LeavesAColourForTheNumberQuestionThatDiffersFromItsField) {
  CallerTerminal terminal;
  terminal.Feed(ReadScreen("HGP-KILL.ANS"));
  terminal.Feed("?");  // the question is written in whatever colour the picture leaves
  const auto [row, column] = terminal.Cursor();
  const Cell question = terminal.At(row, column - 1);
  EXPECT_EQ(question.background, 0);
  EXPECT_NE(question.foreground, 7);  // the answer's field is 7 on 0
  EXPECT_NE(question.foreground, 0);
}

}  // namespace
