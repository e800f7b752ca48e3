// The local emulator held against libvterm, an independent VT terminal: the same ANSI
// streams (random ones and real screens) drawn by both must leave every cell, colour and
// the cursor alike, wherever the emulator is meant to behave as the caller's terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/output/emulator.hpp"
#include "platform/files/files.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/text/control_bytes.hpp"
#include "platform/text/cp437.hpp"
#include "support/platform/caller_terminal.hpp"

// Where the emulator differs from a VT terminal on purpose, and so what no stream here
// holds (or holds only in a form where the difference cannot show):
// - The wrap at column 80 happens as soon as the last column is written; a VT terminal
//   keeps the cursor there until the next character. A character that lands in column
//   80 is therefore always followed by another printed character, which both then put
//   at the start of the next line (scrolling at row 23 alike).
// - The window has 23 rows; the reference terminal is given 23 rows too, so cursor
//   positions below it clamp and text scrolls at the same row.
// - ESC[2J homes the cursor (ANSI.SYS did); a VT terminal leaves it. ESC[2J is always
//   followed by a cursor position here. ED 0 and 1 clear the whole window and are left out.
// - Backspace blanks the cell it moves onto; on a VT it only moves. A backspace is
//   always followed by a printed character, which covers that cell on both.
// - Tab goes to (column / 8) * 8 + 8, so column 1 goes to 8; VT tab stops are 9, 17, ...
// - A form feed sets attribute 3 and clears the window; a VT takes it as a line feed.
// - An empty parameter is not stored (ESC[;5H is row 5); a VT reads it as a default.
// - Unknown finals, ESC followed by anything but "[", private markers such as "?", the
//   C0 bytes other than CR, LF, BS and ESC, and 127 are drawn as glyphs here; a VT acts
//   on them or drops them. ^V and ^Y are AVATAR codes, ESC[M starts ANSI music.
// - A number reaching 199 abandons its sequence, an eleventh parameter is dropped: the
//   streams use at most three digits and a few parameters.
// - SGR other than 0, 1, 5, 30-37, 40-47 (reverse, underline, the defaults 39 and 49)
//   follows PC attribute rules that a VT pen does not share.
// - libvterm 0.1.4 saves the cursor on ESC[s but has no ESC[u, and its own restore
//   (ESC 8) brings back the colours too; the emulator keeps the position only, as
//   ANSI.SYS did. The reference below keeps the position ESC[s saw and answers ESC[u
//   with a cursor position there.
// - libvterm's 8-bit mode reads 80h-9Fh as C1 controls and folds A0h-FEh onto ASCII
//   (B0h is drawn as "0", FFh is dropped), so a CP437 byte cannot be read back from it.
//   The reference takes UTF-8 instead and is given each byte above 127 as the private
//   character U+E000 + byte, which comes back as that byte: characters are compared as
//   bytes, never as glyphs.

namespace hgp::doorkit {
namespace {

namespace fs = std::filesystem;
using platform::Cell;
using platform::LocalScreen;

constexpr int kRows = 23;
constexpr int kColumns = 80;
using platform::kEscape;

bool Printable(uint8_t byte) {
  return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
}

// An 80 by 23 libvterm, read back as PC cells: its indexed colours map to PC colours,
// bold adds 8 to the foreground, blink sets bit 7; bytes above 127 go in as private
// characters and ESC[s and ESC[u are kept to the cursor position (see the list above).
class ReferenceTerminal {
 public:
  void Feed(std::string_view bytes) { terminal_.Feed(bytes); }

  // Rows and columns from 1.
  Cell At(int row, int column) const {
    const testing::CallerCell cell = terminal_.At(row, column);
    return Cell{static_cast<uint8_t>(cell.glyph),
                static_cast<uint8_t>((cell.blink ? 0x80 : 0) | (cell.background & 7) << 4 |
                                     cell.foreground)};
  }
  std::pair<int, int> Cursor() const { return terminal_.Cursor(); }
  // The pen as a PC attribute: what the next character would be drawn in.
  uint8_t PenAttribute() const { return terminal_.PenAttribute(); }

 private:
  testing::CallerTerminal terminal_{{.rows = kRows,
                                     .columns = kColumns,
                                     .high_bytes = testing::CallerTerminal::HighBytes::kPrivateUse,
                                     .save_restore_position = true}};
};

// The emulator as the door starts it: blank screen, window rows 1 to 23.
struct LocalSide {
  LocalScreen screen;
  LocalEmulator emulator{screen};
  LocalSide() { emulator.ResetEmulator(); }
};

std::string CellText(Cell cell) {
  std::ostringstream text;
  text << "'" << platform::Cp437ToUtf8(cell.character) << "' " << std::hex
       << static_cast<int>(cell.character) << "/" << static_cast<int>(cell.attribute);
  return text.str();
}

std::string RowGlyphs(int row, auto&& cell_at) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column)
    text += platform::Cp437ToUtf8(cell_at(row, column).character);
  return text;
}

// Empty when both draw alike; otherwise the cursor and attribute if they differ and the
// first differing rows, each side's glyphs with the first differing cells named.
std::string Differences(const LocalSide& local, const ReferenceTerminal& reference) {
  std::ostringstream out;
  const auto [reference_row, reference_column] = reference.Cursor();
  if (local.emulator.row() != reference_row || local.emulator.column() != reference_column) {
    out << "cursor: emulator " << local.emulator.row() << "," << local.emulator.column()
        << ", libvterm " << reference_row << "," << reference_column << "\n";
  }
  if (local.emulator.attribute() != reference.PenAttribute()) {
    out << std::hex << "attribute: emulator " << static_cast<int>(local.emulator.attribute())
        << ", libvterm " << static_cast<int>(reference.PenAttribute()) << std::dec << "\n";
  }
  int rows_shown = 0;
  for (int row = 1; row <= kRows && rows_shown < 3; ++row) {
    std::string cells;
    int cells_named = 0;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell mine = local.screen.At(row, column);
      const Cell theirs = reference.At(row, column);
      if (mine == theirs) continue;
      if (cells_named++ < 4) {
        cells += "  column " + std::to_string(column) + ": emulator " + CellText(mine) +
                 ", libvterm " + CellText(theirs) + "\n";
      }
    }
    if (cells_named == 0) continue;
    ++rows_shown;
    out << "row " << row << " (" << cells_named << " cells differ)\n"
        << "  emulator |" << RowGlyphs(row, [&](int r, int c) { return local.screen.At(r, c); })
        << "|\n"
        << "  libvterm |" << RowGlyphs(row, [&](int r, int c) { return reference.At(r, c); })
        << "|\n"
        << cells;
  }
  return out.str();
}

// The stream with its control bytes spelt out, for a failure message.
std::string Escaped(std::string_view bytes) {
  std::ostringstream out;
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x1b) {
      out << "\\e";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out << c;
    } else {
      out << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    }
  }
  return out.str();
}

// Draws the stream on both and returns their differences.
std::string DrawBoth(std::string_view bytes) {
  LocalSide local;
  ReferenceTerminal reference;
  local.emulator.EmulateText(bytes);
  reference.Feed(bytes);
  return Differences(local, reference);
}

// ---- Streams of the shared subset ---------------------------------------------------

// One piece of a stream: a printed byte, a control byte, or ESC "[" ... final.
struct Token {
  size_t offset;
  std::string_view bytes;
};

std::vector<Token> Tokens(std::string_view bytes) {
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at + 1;
    if (bytes[at] == kEscape && end < bytes.size() && bytes[end] == '[') {
      ++end;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      end = std::min(end + 1, bytes.size());
    }
    tokens.push_back({at, bytes.substr(at, end - at)});
    at = end;
  }
  return tokens;
}

// The parameters of ESC "[" ... final, or why they are outside the subset.
struct Parameters {
  std::vector<int> values;
  std::string problem;
};

Parameters ReadParameters(std::string_view body) {
  Parameters result;
  if (body.empty()) return result;
  std::string_view rest = body;
  while (true) {
    const size_t semicolon = rest.find(';');
    const std::string_view field = rest.substr(0, semicolon);
    if (field.empty()) {
      result.problem = "an empty parameter";
      return result;
    }
    if (field.size() > 3 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      result.problem = "parameter \"" + std::string(field) + "\"";
      return result;
    }
    result.values.push_back(std::stoi(std::string(field)));
    if (semicolon == std::string_view::npos) break;
    rest = rest.substr(semicolon + 1);
  }
  if (result.values.size() > 10) result.problem = "more than ten parameters";
  return result;
}

bool SharedColour(int value) {
  return value == 0 || value == 1 || value == 5 || (value >= 30 && value <= 37) ||
         (value >= 40 && value <= 47);
}

// Why a sequence or byte is outside the subset where both must agree; empty when inside.
std::string OutsideTheSubset(std::string_view token) {
  const auto first = static_cast<uint8_t>(token[0]);
  if (token.size() == 1) {
    if (Printable(first) || first == '\r' || first == '\n' || first == '\b') return "";
    if (first == 0x1b) return "ESC not followed by [";
    std::ostringstream reason;
    reason << "control byte " << static_cast<int>(first);
    return reason.str();
  }
  const char final = token.back();
  if (!(final >= 0x40 && final <= 0x7E)) return "an unfinished sequence";
  const std::string_view body = token.substr(2, token.size() - 3);
  if (std::string_view("HfABCDsuJKm").find(final) == std::string_view::npos)
    return "final byte \"" + std::string(1, final) + "\"";
  const Parameters parameters = ReadParameters(body);
  if (!parameters.problem.empty()) return parameters.problem;
  const std::vector<int>& values = parameters.values;
  switch (final) {
    case 'J':
      if (values != std::vector<int>{2}) return "ED other than 2J";
      break;
    case 'K':
      if (!values.empty() && values != std::vector<int>{0}) return "EL other than 0";
      break;
    case 's':
    case 'u':
      if (!values.empty()) return "parameters on save or restore";
      break;
    case 'm':
      for (int value : values)
        if (!SharedColour(value)) return "SGR " + std::to_string(value);
      break;
    case 'H':
    case 'f':
      if (values.size() > 2) return "more than two cursor parameters";
      break;
    default:
      if (values.size() > 1) return "more than one move parameter";
  }
  return "";
}

bool IsCursorPosition(std::string_view token) {
  return token.size() > 2 && token[0] == kEscape && (token.back() == 'H' || token.back() == 'f');
}

// Why a whole stream may draw differently on the two, or empty when it may not. Walks
// the stream on a reference terminal to know where characters land.
std::string WhyItMayDiffer(std::string_view bytes) {
  const std::vector<Token> tokens = Tokens(bytes);
  ReferenceTerminal reference;
  bool wrap_pending = false;
  for (size_t index = 0; index < tokens.size(); ++index) {
    const Token& token = tokens[index];
    const std::string at = " at byte " + std::to_string(token.offset);
    const std::string reason = OutsideTheSubset(token.bytes);
    if (!reason.empty()) return reason + at;
    const bool printed = token.bytes.size() == 1 && Printable(static_cast<uint8_t>(token.bytes[0]));
    if (wrap_pending && !printed) return "column 80 written, then no character" + at;
    const bool last = index + 1 == tokens.size();
    const std::string_view next = last ? std::string_view() : tokens[index + 1].bytes;
    if (token.bytes == "\b" &&
        (last || next.size() != 1 || !Printable(static_cast<uint8_t>(next[0]))))
      return "a backspace not followed by a character" + at;
    if (token.bytes == "\x1b[2J" && reference.Cursor() != std::pair{1, 1} &&
        (last || !IsCursorPosition(next)))
      return "ESC[2J away from home not followed by a cursor position" + at;
    const bool lands_in_last_column =
        printed && !wrap_pending && reference.Cursor().second == kColumns;
    reference.Feed(token.bytes);
    wrap_pending = lands_in_last_column;
  }
  if (wrap_pending) return "the stream ends just after column 80 is written";
  return "";
}

// Random streams of the subset, kept to its shared form as they are written: the
// reference terminal they are fed to tells where the next character lands.
class StreamWriter {
 public:
  explicit StreamWriter(uint32_t seed) : random_(seed) {}

  std::string Write() {
    const int pieces = Between(20, 160);
    for (int piece = 0; piece < pieces; ++piece) WritePiece();
    return stream_;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Emit(const std::string& bytes) {
    reference_.Feed(bytes);
    stream_ += bytes;
  }

  void Character() {
    int byte = Between(0x20, 0x7E + 0x80 - 0x1F);  // printable ASCII, then 80h to FFh
    if (byte > 0x7E) byte += 1;
    const bool lands_in_last_column = !wrap_pending_ && reference_.Cursor().second == kColumns;
    Emit(std::string(1, static_cast<char>(byte)));
    wrap_pending_ = lands_in_last_column;
  }
  void Characters(int count) {
    for (int index = 0; index < count; ++index) Character();
    while (wrap_pending_) Character();
  }

  // A number as a parameter: sometimes absent, sometimes with a leading zero.
  std::string Number(int low, int high) {
    const int value = Between(low, high);
    return (value < 10 && Between(0, 5) == 0 ? "0" : "") + std::to_string(value);
  }
  std::string Sequence(const std::string& parameters, char final) {
    return std::string("\x1b[") + parameters + final;
  }
  std::string CursorPosition() {
    switch (Between(0, 3)) {
      case 0:
        return Sequence("", Between(0, 1) ? 'H' : 'f');
      case 1:
        return Sequence(Number(0, 30), 'H');
      default:
        return Sequence(Number(0, 30) + ";" + Number(0, 90), Between(0, 1) ? 'H' : 'f');
    }
  }
  std::string Colours() {
    static constexpr int kShared[] = {0,  1,  5,  30, 31, 32, 33, 34, 35, 36,
                                      37, 40, 41, 42, 43, 44, 45, 46, 47};
    std::string parameters;
    const int count = Between(0, 4);
    for (int index = 0; index < count; ++index) {
      if (index > 0) parameters += ";";
      parameters += std::to_string(kShared[Between(0, std::size(kShared) - 1)]);
    }
    return Sequence(parameters, 'm');
  }

  void WritePiece() {
    const int pick = Between(0, 99);
    if (pick < 25) return Characters(Between(1, 12));
    if (pick < 30) return Characters(kColumns - reference_.Cursor().second + 1 + Between(0, 3));
    if (pick < 36) return Emit(Between(0, 1) ? "\r\n" : "\n");
    if (pick < 39) return Emit("\r");
    if (pick < 43) {
      Emit("\b");
      return Characters(1);
    }
    if (pick < 53) return Emit(CursorPosition());
    if (pick < 56) return Emit(Sequence(Number(20, 30), 'H'));  // to the bottom, to scroll
    if (pick < 66) {
      static constexpr char kMoves[] = {'A', 'B', 'C', 'D'};
      const char move = kMoves[Between(0, 3)];
      return Emit(Sequence(Between(0, 2) ? Number(0, 30) : "", move));
    }
    if (pick < 69) return Emit(Sequence("2", 'J') + CursorPosition());
    if (pick < 73) return Emit(Sequence(Between(0, 1) ? "" : "0", 'K'));
    if (pick < 90) return Emit(Colours());
    if (pick < 95) return Emit(Sequence("", 's'));
    return Emit(Sequence("", 'u'));
  }

  std::mt19937 random_;
  ReferenceTerminal reference_;
  std::string stream_;
  bool wrap_pending_ = false;
};

// ---- The tests -------------------------------------------------------------------

TEST(LocalEmulatorAgainstVterm, RandomStreamsOfTheSharedSubsetDrawAlike) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string stream = StreamWriter(seed).Write();
    ASSERT_EQ(WhyItMayDiffer(stream), "") << "seed " << seed << ": " << Escaped(stream);
    const std::string differences = DrawBoth(stream);
    ASSERT_TRUE(differences.empty()) << "seed " << seed << "\n"
                                     << differences << "stream: " << Escaped(stream);
  }
}

// The deliberate differences are real, and the walk over a stream finds each of them:
// otherwise the lists above would leave out what need not be left out, or let in what
// must not be.
TEST(LocalEmulatorAgainstVterm, EachDeliberateDifferenceShowsAndIsKeptOut) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"wrap at once at column 80, then CR LF", std::string(80, 'x') + "\r\nnext"},
      {"text ends in column 80", "\x1b[1;79Hab"},
      {"ESC[2J homes the cursor", "\x1b[5;5H\x1b[2Jx"},
      {"ED 0 clears the whole window", "top\x1b[2;1Hbelow\x1b[1;2H\x1b[0J"},
      {"backspace blanks the cell", "abc\b"},
      {"tab stops", "\tx"},
      {"form feed",
       "ab\x0c"
       "c"},
      {"empty first parameter", "\x1b[;5Hx"},
      {"reverse keeps bright in place", "\x1b[1;31;44m\x1b[7mx"},
      {"unknown final drawn", "\x1b[?25lx"},
      {"ESC without [",
       "\x1b"
       "Ax"},
      {"BEL drawn",
       "a\x07"
       "b"},
      {"ANSI music swallowed", "\x1b[MFT120 C\x0ex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(DrawBoth(c.bytes), "") << Escaped(c.bytes);
    EXPECT_NE(WhyItMayDiffer(c.bytes), "") << Escaped(c.bytes);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A screen file as the door sends it: its lines, each followed by CR LF, SAUCE left out.
std::string AsSent(const std::string& bytes) {
  std::string sent;
  for (const std::string& line : platform::ScreenFileLines(bytes)) sent += line + "\r\n";
  return sent;
}

TEST(LocalEmulatorAgainstVterm, CorpusScreensOfTheSharedSubsetDrawAlike) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(HGP_CORPUS_DIR) / "ansi")) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".ans") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int compared = 0;
  for (const fs::path& path : files) {
    const std::string name =
        path.parent_path().filename().string() + "/" + path.filename().string();
    const std::string sent = AsSent(ReadFile(path));
    const std::string reason = WhyItMayDiffer(sent);
    if (!reason.empty()) {
      std::cout << "skipped " << name << ": " << reason << "\n";
      continue;
    }
    std::cout << "compared " << name << "\n";
    ++compared;
    const std::string differences = DrawBoth(sent);
    EXPECT_TRUE(differences.empty()) << name << "\n" << differences;
  }
  // A filter that lets nothing through would compare nothing and pass.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace hgp::doorkit
