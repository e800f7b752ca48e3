// Screen files as the door sends them: split at CR LF only, SAUCE metadata left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/files.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::platform {
namespace {

// A SAUCE record of 128 bytes counting `comments` comment lines.
std::string SauceRecord(unsigned char comments) {
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  record[104] = static_cast<char>(comments);
  return record;
}

std::string CommentBlock(int lines) {
  std::string block = "COMNT";
  block.append(static_cast<size_t>(64 * lines), 'c');
  return block;
}

struct ScreenCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ScreenFileLines, DropsSauceAndKeepsEveryArtByte) {
  const std::string art = "\x1b[1;33mTop\r\nMid\nstill mid\rx\r\nlast";
  const std::vector<std::string> art_lines = {"\x1b[1;33mTop", "Mid\nstill mid\rx", "last"};
  const ScreenCase cases[] = {
      {"no metadata", art, art_lines},
      {"record, no comments", art + "\x1a" + SauceRecord(0), art_lines},
      {"record and two comment lines", art + "\x1a" + CommentBlock(2) + SauceRecord(2), art_lines},
      {"record without the end mark", art + SauceRecord(0), art_lines},
      {"comments counted but not there: only the record goes", art + "\x1a" + SauceRecord(3),
       art_lines},
      {"comment count larger than the file", "x\x1a" + SauceRecord(200), {"x"}},
      {"end mark without a record", art + "\x1a", art_lines},
      {"art ending in CR LF", "A\r\nB\r\n\x1a" + SauceRecord(0), {"A", "B"}},
      {"SAUCE00 not at the record's place is art", "SAUCE00 is a word\r\n", {"SAUCE00 is a word"}},
      {"a record alone", SauceRecord(0), {}},
      {"empty", "", {}},
  };
  for (const ScreenCase& c : cases) EXPECT_EQ(ScreenFileLines(c.bytes), c.lines) << c.what;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  return joined;
}

// Real art with SAUCE records (and one without, ending in a bare ^Z; one with neither):
// what is sent is the file's own bytes up to the metadata, and the part left out is the
// end mark, the comment block the record counts and the record itself.
TEST(ScreenFileLines, RealArtLosesOnlyItsMetadata) {
  struct CorpusCase {
    const char* file;
    bool has_sauce;
    int comment_lines;
  };
  const CorpusCase cases[] = {
      {"scene/ANSIPrint.ans", true, 1},
      {"scene/QB64MODPlayer.ans", true, 3},
      {"x84/us-path.ans", true, 0},
      {"enigma/MATRIX.ANS", true, 0},  // LF-only lines stay inside the lines
      {"ansilove/cl-al05.ans", true, 0},
      {"ansilove/cl-al02.ans", false, 0},
      {"scene/DOOM.ANS", false, 0},
  };
  for (const CorpusCase& c : cases) {
    const std::string bytes =
        testing::ReadFileBytes(std::string(HGP_CORPUS_DIR) + "/ansi/" + c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    const std::string sent = Joined(ScreenFileLines(bytes));
    ASSERT_EQ(bytes.compare(0, sent.size(), sent), 0) << c.file << ": bytes changed";
    std::string rest = bytes.substr(sent.size());
    if (rest.compare(0, 2, "\r\n") == 0) rest.erase(0, 2);  // the last line's own ending
    size_t metadata = 0;
    if (c.has_sauce) metadata = 128 + (c.comment_lines ? 5 + 64 * c.comment_lines : 0);
    const bool ends_with_mark =
        bytes.size() > metadata && bytes[bytes.size() - metadata - 1] == '\x1a';
    EXPECT_EQ(rest.size(), metadata + (ends_with_mark ? 1 : 0)) << c.file;
    if (c.has_sauce) {
      EXPECT_EQ(rest.compare(rest.size() - 128, 7, "SAUCE00"), 0) << c.file;
    }
    if (c.comment_lines) {
      EXPECT_EQ(rest.compare(ends_with_mark ? 1 : 0, 5, "COMNT"), 0) << c.file;
    }
  }
}

}  // namespace
}  // namespace hgp::platform
