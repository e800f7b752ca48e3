// Golden hashes of the emulator's whole visible state (every cell, cursor, attribute,
// parser and AVATAR state) after every corpus screen and after fixed-seed random
// streams fed in random pieces. Recorded from a build known to be right, they hold the
// emulator's behaviour still while its inner loops are made faster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/output/emulator.hpp"
#include "doorkit/output/emulator_harness.hpp"

namespace hgp::doorkit::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kScreens = fs::path(HGP_CORPUS_DIR) / "ansi";

// FNV-1a, 64 bits: the same value on every platform for the same bytes.
class StateHash {
 public:
  // Takes the low `bytes` bytes of the value, lowest first, so the host's byte order plays no
  // part: Add(0x1234, 2) hashes 0x34 and then 0x12. A count above 8 would shift past the width of
  // the value.
  void Add(uint64_t value, int bytes) {
    for (int index = 0; index < bytes; ++index) {
      hash_ = (hash_ ^ ((value >> (8 * index)) & 0xFF)) * 0x100000001B3ULL;
    }
  }
  // The length goes in first so that neighbouring texts cannot run together: "ab" then "c" and "a"
  // then "bc" feed different bytes to the hash.
  void AddText(const std::string& text) {
    Add(text.size(), 4);
    for (char byte : text) Add(static_cast<uint8_t>(byte), 1);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// The parser's state as the hashes were recorded, when it was three states (text, escape,
// sequence) with the sequence's kind in a music state (0 none, 1 after ESC "[" "M", 2 a
// music text) and an AVATAR count (-1 a command awaited, 0 none, n arguments awaited).
struct RecordedParserState {
  uint8_t parser_state;
  uint8_t music_state;
  int16_t avatar_count;
};

// Translates the present parser states so that the recorded hashes stay valid. Five of them share
// kSequence and are told apart by the other two fields: three arguments awaited gives {2, 0, 3}, a
// music text {2, 2, 0}.
RecordedParserState AsRecorded(const EmulatorState& state) {
  constexpr uint8_t kText = 0, kEscape = 1, kSequence = 2;
  // There is no default, so a compiler that checks enum switches can point out a new state; at run
  // time such a state falls through to the failure below and hashes as zeros.
  switch (state.parser_state) {
    case ParserState::kText:
      return {kText, 0, 0};
    case ParserState::kEscape:
      return {kEscape, 0, 0};
    case ParserState::kAnsiSequence:
      return {kSequence, 0, 0};
    case ParserState::kMusicStart:
      return {kSequence, 1, 0};
    case ParserState::kMusicText:
      return {kSequence, 2, 0};
    case ParserState::kAvatarCommand:
      return {kSequence, 0, -1};
    case ParserState::kAvatarArguments:
      return {kSequence, 0, state.avatar_arguments_awaited};
  }
  ADD_FAILURE() << "a parser state with no row here";
  return {};
}

// Everything a reader of the screen or of LocalEmulator::state() can see.
uint64_t HashOfState(Terminal& terminal) {
  // The order and width of what is added are part of the recorded values: moving, widening or
  // adding a field here changes the hashes in both tables.
  StateHash hash;
  const LocalScreen& screen = terminal.screen();
  // Goes row by row over the whole screen, not just the window, so a cell drawn outside the window
  // changes the hash too.
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      const Cell cell = screen.At(row, column);
      hash.Add(cell.character, 1);
      hash.Add(cell.attribute, 1);
    }
  }
  hash.Add(static_cast<uint16_t>(screen.cursor_row()), 2);
  hash.Add(static_cast<uint16_t>(screen.cursor_column()), 2);
  const EmulatorState& state = terminal.emulator().state();
  const RecordedParserState parser = AsRecorded(state);
  // A braced list in a range-for needs one element type, which is why avatar_command is cast to
  // int16_t. The -1 of an awaited command goes in as 0xFFFF, two bytes of 0xFF.
  for (int16_t number :
       {state.column, state.row, state.window_left, state.window_top, state.window_right,
        state.window_bottom, state.saved_column, state.saved_row, state.number,
        state.parameter_count, parser.avatar_count, static_cast<int16_t>(state.avatar_command)}) {
    hash.Add(static_cast<uint16_t>(number), 2);
  }
  // All elements go in, not just the first parameter_count, so values left beyond the count matter
  // too.
  for (int16_t parameter : state.parameters) hash.Add(static_cast<uint16_t>(parameter), 2);
  hash.Add(state.attribute, 1);
  hash.Add(parser.parser_state, 1);
  hash.Add(parser.music_state, 1);
  hash.Add(state.digit_seen, 1);
  hash.Add(state.insert_mode, 1);
  hash.Add(state.avatar_on, 1);
  hash.Add(state.monochrome, 1);
  hash.AddText(state.music_text);
  hash.AddText(state.avatar_arguments);
  hash.AddText(state.pattern);
  return hash.value();
}

// The raw output of mt19937 is the same everywhere; the standard's distributions are not.
class Draw {
 public:
  // The seed fixes the whole sequence, and a call of Below takes one number from it. Adding,
  // dropping or reordering a call shifts the draws after it, and with them the hashes.
  explicit Draw(uint32_t seed) : random_(seed) {}
  // A number from 0 to `below` - 1.
  uint32_t Below(uint32_t below) { return static_cast<uint32_t>(random_() % below); }
  bool OneIn(uint32_t chances) { return Below(chances) == 0; }
  char Byte(std::string_view from) { return from[Below(static_cast<uint32_t>(from.size()))]; }

 private:
  std::mt19937 random_;
};

// Feeds the bytes in pieces of 0 to `longest` bytes, hashing the state after every piece
// into one value, so a difference that a later byte covers up still shows.
uint64_t FeedInPieces(Terminal& terminal, std::string_view bytes, Draw& draw, uint32_t longest) {
  StateHash hash;
  for (size_t at = 0; at < bytes.size();) {
    // Below leaves out its bound, hence the + 1: with `longest` 4 the sizes are 0 to 4, cut to
    // what is left. A size of 0 feeds an empty piece and hashes the state again.
    const size_t size = std::min<size_t>(draw.Below(longest + 1), bytes.size() - at);
    terminal.Feed(bytes.substr(at, size));
    at += size;
    hash.Add(HashOfState(terminal), 8);
  }
  return hash.value();
}

// Binary mode keeps line ends and control bytes as they are; a file that cannot be opened reads as
// an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every screen of the corpus by its path under the corpus folder, in path order.
std::map<std::string, std::string> CorpusScreens() {
  std::map<std::string, std::string> screens;
  for (const auto& entry : fs::recursive_directory_iterator(kScreens)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension != ".ans" && extension != ".avt") continue;
    // generic_string writes forward slashes on any platform, matching the paths in kScreenHashes.
    screens[fs::relative(entry.path(), kScreens).generic_string()] = ReadFile(entry.path());
  }
  return screens;
}

struct ScreenHashes {
  const char* path;
  // Fed whole on the door's window; and fed in pieces on a narrower, shorter window
  // with AVATAR off and a monochrome adapter, so partial scrolls and cut sequences show.
  uint64_t whole;
  uint64_t narrow_in_pieces;
};

// Left, top, right, bottom: columns 5 to 70 and rows 3 to 20, which is 66 by 18 cells.
const TerminalSetup kNarrow = {Avatar::kOff, Adapter::kMonochrome, Window{5, 3, 70, 20}};

// clang-format off
constexpr ScreenHashes kScreenHashes[] = {
    {"ansilove/bs-alove.ans", 0xF24C99F0BF7E1FF2ULL, 0xEA06890A6042147CULL},
    {"ansilove/bs-ansilove.ans", 0xE4C786486755F5B3ULL, 0x0B9854E3AD565852ULL},
    {"ansilove/cl-al02.ans", 0x1B02CB7FFC30E227ULL, 0xEBEC8069F3878993ULL},
    {"ansilove/cl-al05.ans", 0x0F26BA6D7ACB44B4ULL, 0x0CEC72B628A0FB7BULL},
    {"ansilove/n-silove.ans", 0x0042FEEC462AAF98ULL, 0x99AEDA57BEB4A218ULL},
    {"avatar_pairs/ny2008_intro.ans", 0xBA43F4DEEA7F3840ULL, 0xB587F24A04AC442AULL},
    {"avatar_pairs/ny2008_intro.avt", 0xCA77B3FD77BE481BULL, 0xA72836CAD0EB0D35ULL},
    {"avatar_pairs/ny2008_ny2008.ans", 0xE4522A38BABEB404ULL, 0x1F4FDAD08FF9A193ULL},
    {"avatar_pairs/ny2008_ny2008.avt", 0x55039A7152906055ULL, 0x20570759B9C8B53BULL},
    {"avatar_pairs/ny2008_win.ans", 0xB22A6BC9D86F01FAULL, 0xD642360BFCA1EBA9ULL},
    {"avatar_pairs/ny2008_win.avt", 0xDDB204C420FBAB82ULL, 0x076DD6444A217F38ULL},
    {"enigma/MATRIX.ANS", 0x82F838B4F60ED8FBULL, 0x369C53C18F46B6CCULL},
    {"enigma/MMENU.ANS", 0x447E79FEFD9855B5ULL, 0xD17E2234956EA365ULL},
    {"enigma/MSGLIST.ANS", 0x7257A537A2501A0AULL, 0xD9158902343AE1AAULL},
    {"enigma/ONELINER.ANS", 0x7C8C914A4EE7B2B2ULL, 0x46422535EB900C11ULL},
    {"enigma/SYSOPCHAT.ANS", 0xE8CBEC3A0A0A52FFULL, 0x66B7637F0CA393E2ULL},
    {"enigma/WELCOME1.ANS", 0xB15221D22BC18CA5ULL, 0x3C58632D8BC39A74ULL},
    {"enigma/activitypub_msg_browser.ans", 0x0136DC0392DA3CE1ULL, 0xA3F12021A519DE9EULL},
    {"enigma/demo_ticker_status_bar.ans", 0xE9B72CE273AD60DDULL, 0x6EF0C00A9E1F88A5ULL},
    {"enigma/test.ans", 0x83E12DDDDF46C0B3ULL, 0x8BB5BADAD344E6E4ULL},
    {"scene/ANSIPrint.ans", 0x008C450AD8030FF0ULL, 0x9D840214CC84213DULL},
    {"scene/DEATHLES.ANS", 0x94D775635BB8AECFULL, 0x1893ED30F5CAA9BEULL},
    {"scene/DOOM.ANS", 0xCA3992C02D4745D4ULL, 0x7B9FB6BF4D21166BULL},
    {"scene/FILE_ID.ANS", 0xA6397EDC523ADDACULL, 0xF8337E2555A1EB95ULL},
    {"scene/HOLIC2.ANS", 0xB7DE149E88139B5EULL, 0xC1B7CFA0EE51B338ULL},
    {"scene/QB64MODPlayer.ans", 0x97C0CC88F68A6DD8ULL, 0xE2CA64EBDBFF02F3ULL},
    {"scene/ROY-SKP.ANS", 0x608BF5D722D4E31BULL, 0x2CECF589752F218CULL},
    {"scene/STARACID.ANS", 0x63F66B34EDD5D4FDULL, 0xFFA1C4807743F066ULL},
    {"scene/STARACID.MUS.ANS", 0xD066AE21D4EA2F31ULL, 0x5FE660BBD75AD532ULL},
    {"scene/US-TETRIS.ANS", 0xC99CC456D812A4ABULL, 0xF22DF40FCD87FEB8ULL},
    {"scene/X-ANSI.ANS", 0x1A21364FB139FDCAULL, 0x13195D977C8296E3ULL},
    {"scene/tcf-fear_factory-obsolete.ans", 0xD980FF8A67BFB3C2ULL, 0x8BEE7D652A592A98ULL},
    {"synchronet/clans_clanad.ans", 0x0FB9362B6421BCF2ULL, 0xD94C3E5B902C89DEULL},
    {"synchronet/fatfish_title.ans", 0x7210FEB2265FD46EULL, 0x9F769478EA27362BULL},
    {"synchronet/synch.ans", 0x6B1781DC17B83729ULL, 0x350C3AD5990BFE11ULL},
    {"synchronet/synthkart_fldunknoice.ans", 0x2206106D43439F8EULL, 0x8244E3DF07D50CFFULL},
    {"synchronet/synthkart_future_cyborg.ans", 0x028808A2FB993AE9ULL, 0xB29F60DACADF6121ULL},
    {"synchronet/synthkart_logon.ans", 0xB46672AFCE2BF009ULL, 0xAFEB64FA3B735E48ULL},
    {"synchronet/synthkart_mt-evoke2014.ans", 0x22898D90922ED300ULL, 0xC357594A650ECF7BULL},
    {"x84/hx-msg.ans", 0x9CDE765CECC7D596ULL, 0xE4D915A058CF9F72ULL},
    {"x84/shd-door.ans", 0xC996FD1E1DC3D5BEULL, 0x1122760D7944DCDAULL},
    {"x84/us-path.ans", 0xC12AF78B77CAE456ULL, 0xC86C5FBBC0E2B6E6ULL},
};
// clang-format on

TEST(LocalEmulatorGolden, CorpusScreens) {
  const std::map<std::string, std::string> screens = CorpusScreens();
  std::map<std::string, const ScreenHashes*> recorded;
  for (const ScreenHashes& row : kScreenHashes) recorded[row.path] = &row;
  std::string table;
  // False from the start when the counts differ, so the table is printed even if the screens found
  // all match and a recorded one is gone from the corpus.
  bool all_equal = screens.size() == recorded.size();
  for (const auto& [path, bytes] : screens) {
    Terminal whole;
    whole.Feed(bytes);
    const uint64_t whole_hash = HashOfState(whole);
    Terminal narrow(kNarrow);
    // Seeded by the screen's own length, so the way it is cut does not depend on the other
    // screens: adding one to the corpus leaves the rest of the hashes as they are.
    Draw draw(static_cast<uint32_t>(bytes.size()));
    const uint64_t narrow_hash = FeedInPieces(narrow, bytes, draw, 200);

    char line[200];
    // Written in the form of a kScreenHashes row so that the table can be pasted in its place.
    std::snprintf(line, sizeof line, "    {\"%s\", 0x%016" PRIX64 "ULL, 0x%016" PRIX64 "ULL},\n",
                  path.c_str(), whole_hash, narrow_hash);
    table += line;
    const auto found = recorded.find(path);
    if (found == recorded.end()) {
      ADD_FAILURE() << path << " has no recorded hashes";
      all_equal = false;
      continue;
    }
    EXPECT_EQ(whole_hash, found->second->whole) << path << " fed whole";
    EXPECT_EQ(narrow_hash, found->second->narrow_in_pieces) << path << " fed in pieces";
    all_equal = all_equal && whole_hash == found->second->whole &&
                narrow_hash == found->second->narrow_in_pieces;
  }
  EXPECT_EQ(screens.size(), recorded.size()) << "screens in the corpus and recorded";
  if (!all_equal) std::printf("The hashes as this build computes them:\n%s", table.c_str());
}

// A random stream built of the things screens send: runs of text, ANSI sequences (SGR
// most of all), control bytes, AVATAR codes with their arguments, music, stray bytes.
std::string RandomStream(Draw& draw) {
  static const std::string kPrintable = [] {
    std::string bytes;
    for (int byte = 32; byte < 256; ++byte) {
      if (byte != 127) bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
  }();
  static const std::string kFinals = "HfABCDsuJKmnmmmMZ?l";
  // Line feed and carriage return are listed twice to come up twice as often. 27, 22 and 25 stand
  // alone here, so they can open a sequence that takes its next bytes from whatever piece follows.
  static const std::string kControls = Bytes({8, 9, 10, 10, 12, 13, 13, 27, 14, 0, 7, 22, 25});
  static const int kSgr[] = {0,  1,  5,  7,  30, 31, 32, 33, 34, 35, 36, 37, 40,
                             41, 42, 43, 44, 45, 46, 47, 2,  4,  22, 39, 49, 90};
  std::string stream;
  // 100 to 4099 bytes as a goal: the loop looks at the size between pieces, so the last piece may
  // run past it.
  const size_t length = 100 + draw.Below(4000);
  while (stream.size() < length) {
    // The bounds split 100 into shares: text 30, general ANSI 25, SGR 15, controls 12, AVATAR 10,
    // music 3 and a single stray byte 5.
    const uint32_t pick = draw.Below(100);
    if (pick < 30) {
      // One run in eight may reach 239 characters, nearly three rows of 80; the others have 0 to
      // 5.
      const uint32_t run = draw.OneIn(8) ? draw.Below(240) : draw.Below(6);
      for (uint32_t index = 0; index < run; ++index) stream.push_back(draw.Byte(kPrintable));
    } else if (pick < 55) {
      stream += "\x1b[";
      const uint32_t parameters = draw.Below(5);
      for (uint32_t index = 0; index < parameters; ++index) {
        if (index > 0 || draw.OneIn(10)) stream.push_back(';');
        if (draw.OneIn(12)) continue;  // an empty parameter
        const uint32_t value = draw.OneIn(20) ? draw.Below(3000) : draw.Below(100);
        stream += std::to_string(value);
      }
      // One in ten ends on any byte at all, which may be a digit, a separator or a control byte
      // and so need not end the sequence.
      stream.push_back(draw.OneIn(10) ? static_cast<char>(draw.Below(256)) : draw.Byte(kFinals));
    } else if (pick < 70) {
      stream += "\x1b[";
      const uint32_t parameters = 1 + draw.Below(4);
      for (uint32_t index = 0; index < parameters; ++index) {
        if (index > 0) stream.push_back(';');
        stream += std::to_string(kSgr[draw.Below(std::size(kSgr))]);
      }
      stream.push_back('m');
    } else if (pick < 82) {
      stream.push_back(draw.Byte(kControls));
    } else if (pick < 92) {
      // AVATAR: a command with small arguments, a character repeat, or a pattern.
      const uint32_t kind = draw.Below(3);
      if (kind == 0) {
        stream.push_back(22);
        stream.push_back(static_cast<char>(draw.OneIn(6) ? draw.Below(256) : 1 + draw.Below(14)));
        // The number of arguments is drawn once, 0 to 5, without regard to what the command needs,
        // so some commands are left waiting and take bytes from the next piece.
        for (uint32_t index = draw.Below(6); index > 0; --index) {
          stream.push_back(static_cast<char>(draw.OneIn(3) ? draw.Below(256) : draw.Below(30)));
        }
      } else if (kind == 1) {
        // The elements of a braced list are evaluated from left to right, so the draws come in the
        // same order with any compiler; as plain function arguments they might not.
        stream += Bytes({25, static_cast<int>(32 + draw.Below(224)),
                         static_cast<int>(draw.Below(draw.OneIn(4) ? 256 : 12))});
      } else {
        const uint32_t size = draw.Below(6);
        stream += Bytes({22, 25, static_cast<int>(size)});
        for (uint32_t index = 0; index < size; ++index) stream.push_back(draw.Byte(kPrintable));
        stream.push_back(static_cast<char>(draw.Below(8)));
      }
    } else if (pick < 95) {
      stream += "\x1b[MF";
      for (uint32_t index = draw.Below(draw.OneIn(8) ? 300 : 20); index > 0; --index)
        stream.push_back(draw.Byte("CDEFGT1L"));
      // One text in four ends with ESC, not 0x0E, so the next piece begins right after an ESC.
      stream.push_back(draw.OneIn(4) ? '\x1b' : '\x0e');
    } else {
      stream.push_back(static_cast<char>(draw.Below(256)));
    }
  }
  return stream;
}

TerminalSetup RandomSetup(Draw& draw) {
  TerminalSetup setup;
  if (draw.OneIn(4)) setup.avatar = Avatar::kOff;
  if (draw.OneIn(4)) setup.adapter = Adapter::kMonochrome;
  // Two columns and two rows are drawn in any order and then sorted, so left never passes right,
  // nor top bottom; equal draws give a window one cell wide or high. Two set-ups in three keep the
  // default window.
  if (draw.OneIn(3)) {
    const int left = 1 + static_cast<int>(draw.Below(80));
    const int right = 1 + static_cast<int>(draw.Below(80));
    const int top = 1 + static_cast<int>(draw.Below(23));
    const int bottom = 1 + static_cast<int>(draw.Below(23));
    setup.window = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)};
  }
  return setup;
}

// Each group is 16 streams, every one on a new terminal with its own set-up; the
// group's hash runs through the states after every piece of all of them.
constexpr int kGroups = 16;
// 16 groups of 16 make 256 streams in all. With one hash for a group, a difference is narrowed
// down to 16 streams.
constexpr int kStreamsInAGroup = 16;
// clang-format off
constexpr uint64_t kRandomGroupHashes[] = {
    0xA8AAEF8730506B4AULL,
    0xE74BC84C3173661AULL,
    0xF1EF42021F26A1C7ULL,
    0x10F41B875DBFB900ULL,
    0x03CADDC3D04AB225ULL,
    0x3BA9CFE2146D7502ULL,
    0x63DECAB99E62138EULL,
    0x958F306D3DFA97FAULL,
    0x87508252535D37D5ULL,
    0x0207BBA97BC23789ULL,
    0xB446D4B874DB7EB4ULL,
    0xD9994452F337739FULL,
    0x8B986BE6ED7E1DF8ULL,
    0x78CAD112A76B0351ULL,
    0xAE34D8779BE301A4ULL,
    0x43B0E5374EDF5043ULL,
};
// clang-format on

TEST(LocalEmulatorGolden, RandomStreamsInRandomPieces) {
  // One sequence runs through all the groups, so the order of draws matters across the whole test.
  // The draws depend on the stream's bytes and not on the emulator's state, so a change in
  // behaviour that shows in one group leaves the inputs of the others the same.
  Draw draw(20260412);
  std::string table;
  bool all_equal = true;
  EXPECT_EQ(std::size(kRandomGroupHashes), static_cast<size_t>(kGroups)) << "groups recorded";
  for (size_t group = 0; group < kGroups; ++group) {
    StateHash hash;
    for (int stream = 0; stream < kStreamsInAGroup; ++stream) {
      Terminal terminal(RandomSetup(draw));
      const std::string bytes = RandomStream(draw);
      // One stream in four is cut into pieces of at most 4 bytes, which splits many sequences
      // between two Feed calls; the rest use pieces of up to 64.
      hash.Add(FeedInPieces(terminal, bytes, draw, draw.OneIn(4) ? 4 : 64), 8);
    }
    char line[40];
    std::snprintf(line, sizeof line, "    0x%016" PRIX64 "ULL,\n", hash.value());
    table += line;
    // Keeps the index inside the array when kGroups is raised without new rows; the computed hash
    // is still in the printed table.
    if (group >= std::size(kRandomGroupHashes)) {
      ADD_FAILURE() << "group " << group << " has no recorded hash";
      all_equal = false;
      continue;
    }
    EXPECT_EQ(hash.value(), kRandomGroupHashes[group]) << "group " << group;
    all_equal = all_equal && hash.value() == kRandomGroupHashes[group];
  }
  if (!all_equal) std::printf("The hashes as this build computes them:\n%s", table.c_str());
}

}  // namespace
}  // namespace hgp::doorkit::testing
