/*
 * Feeds a KeyDecoder the byte sequences a terminal sends and compares the keys it yields with
 * tables of expected ones. Feed hands over bytes, Elapse tells the decoder how much time has
 * passed, and TakeAll drains the finished keys, which Describe turns into text for comparison. An
 * unfinished sequence stays inside the decoder until more bytes or the timeout settle it, so where
 * the input is split and how long each pause lasts matter as much as the bytes.
 */
#include "platform/os/key_decoder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace hgp::platform {
namespace {

LocalKey Char(uint8_t character) {
  return {character, 0, false};
}
LocalKey Scan(uint8_t scan_code) {
  return {0, scan_code, false};
}
// An Alt key carries no character, only a scan code and the flag: Alt-x is {0, 45, true}.
LocalKey Alt(uint8_t scan_code) {
  return {0, scan_code, true};
}

// Take removes what it returns, so the decoder has no finished key left afterwards. Bytes of an
// unfinished sequence are not keys yet and stay pending.
std::vector<LocalKey> TakeAll(KeyDecoder& decoder) {
  std::vector<LocalKey> keys;
  while (std::optional<LocalKey> key = decoder.Take()) keys.push_back(*key);
  return keys;
}

// Comparing text makes a failure print both key lists in readable form. Char('a') followed by
// Alt(45) gives "{97,0} {0,45,alt} ", and an empty list gives an empty text.
std::string Describe(const std::vector<LocalKey>& keys) {
  std::string text;
  for (const LocalKey& key : keys) {
    text += "{" + std::to_string(key.character) + "," + std::to_string(key.scan_code) +
            (key.alt ? ",alt} " : "} ");
  }
  return text;
}

struct KeyCase {
  const char* name;
  // A std::string, because the NUL row holds a zero byte in the middle and a C string would end
  // there.
  std::string bytes;
  std::vector<LocalKey> keys;
};

// Many rows are different spellings of one key: F1 arrives in four forms here and yields scan code
// 59 each time. UTF-8 goes through the code page, so C3 A9 (U+00E9) becomes the single byte 0x82.
// In the last row the literal is written in two pieces because "\xC3a" would be read as one longer
// hex escape.
const std::vector<KeyCase>& KeyCases() {
  // One key a row.
  // clang-format off
  static const std::vector<KeyCase> cases = {
      {"letter", "a", {Char('a')}},
      {"enter is CR", "\r", {Char(13)}},
      {"DEL is backspace", "\x7f", {Char(8)}},
      {"backspace stays", "\b", {Char(8)}},
      {"tab", "\t", {Char(9)}},
      {"NUL dropped", std::string("x\0y", 3), {Char('x'), Char('y')}},
      {"F1 SS3", "\x1bOP", {Scan(59)}},
      {"F2 SS3", "\x1bOQ", {Scan(60)}},
      {"F3 SS3", "\x1bOR", {Scan(61)}},
      {"F4 SS3", "\x1bOS", {Scan(62)}},
      {"F1 vt", "\x1b[11~", {Scan(59)}},
      {"F2 vt", "\x1b[12~", {Scan(60)}},
      {"F3 vt", "\x1b[13~", {Scan(61)}},
      {"F4 vt", "\x1b[14~", {Scan(62)}},
      {"F5", "\x1b[15~", {Scan(63)}},
      {"F6", "\x1b[17~", {Scan(64)}},
      {"F7", "\x1b[18~", {Scan(65)}},
      {"F8", "\x1b[19~", {Scan(66)}},
      {"F9", "\x1b[20~", {Scan(67)}},
      {"F10", "\x1b[21~", {Scan(68)}},
      {"F1 linux", "\x1b[[A", {Scan(59)}},
      {"F2 linux", "\x1b[[B", {Scan(60)}},
      {"F3 linux", "\x1b[[C", {Scan(61)}},
      {"F4 linux", "\x1b[[D", {Scan(62)}},
      {"F5 linux", "\x1b[[E", {Scan(63)}},
      {"F1 with Ctrl", "\x1b[1;5P", {Scan(59)}},
      {"F10 with Shift", "\x1b[21;2~", {Scan(68)}},
      {"up", "\x1b[A", {Scan(72)}},
      {"down", "\x1b[B", {Scan(80)}},
      {"right", "\x1b[C", {Scan(77)}},
      {"left", "\x1b[D", {Scan(75)}},
      {"home", "\x1b[H", {Scan(71)}},
      {"end", "\x1b[F", {Scan(79)}},
      {"up SS3", "\x1bOA", {Scan(72)}},
      {"down SS3", "\x1bOB", {Scan(80)}},
      {"right SS3", "\x1bOC", {Scan(77)}},
      {"left SS3", "\x1bOD", {Scan(75)}},
      {"home SS3", "\x1bOH", {Scan(71)}},
      {"end SS3", "\x1bOF", {Scan(79)}},
      {"home 1~", "\x1b[1~", {Scan(71)}},
      {"insert", "\x1b[2~", {Scan(82)}},
      {"delete", "\x1b[3~", {Scan(83)}},
      {"end 4~", "\x1b[4~", {Scan(79)}},
      {"page up", "\x1b[5~", {Scan(73)}},
      {"page down", "\x1b[6~", {Scan(81)}},
      {"home 7~", "\x1b[7~", {Scan(71)}},
      {"end 8~", "\x1b[8~", {Scan(79)}},
      {"ctrl up", "\x1b[1;5A", {Scan(72)}},
      {"shift delete", "\x1b[3;2~", {Scan(83)}},
      {"alt minus", "\x1b-", {Alt(130)}},
      {"alt equals", "\x1b=", {Alt(131)}},
      {"alt upper case", "\x1bX", {Alt(45)}},
      {"unknown tilde dropped", "\x1b[99~x", {Char('x')}},
      {"unknown final dropped", "\x1b[5Ax", {Char('x')}},
      {"unknown SS3 dropped", "\x1bOzx", {Char('x')}},
      {"ESC ESC then key", "\x1b\x1b[A", {Char(27), Scan(72)}},
      {"ESC and punctuation", "\x1b,", {Char(27), Char(',')}},
      {"ESC and enter", "\x1b\r", {Char(27), Char(13)}},
      {"burst", "ab\x1b[Acd\x1b[3~", {Char('a'), Char('b'), Scan(72), Char('c'), Char('d'), Scan(83)}},
      {"utf8 accent", "\xC3\xA9", {Char(0x82)}},
      {"utf8 shade", "\xE2\x96\x91", {Char(0xB0)}},
      {"utf8 no glyph dropped", "\xE2\x82\xAC!", {Char('!')}},
      {"utf8 control glyph dropped", "\xE2\x98\xBA!", {Char('!')}},
      {"utf8 overlong dropped", "\xE0\x81\x81!", {Char('!')}},
      {"stray byte dropped", "\xFF!", {Char('!')}},
      {"broken utf8 keeps next", "\xC3" "a", {Char('a')}},
  };
  // clang-format on
  return cases;
}

// Three deliveries of the same bytes must give the same keys: all at once, in two parts, and
// singly.
TEST(KeyDecoder, EveryKeyFormWholeAndSplitAtEveryByte) {
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.name);
    {
      KeyDecoder decoder;
      decoder.Feed(c.bytes);
      EXPECT_EQ(Describe(TakeAll(decoder)), Describe(c.keys)) << "whole";
      // Nothing may be left waiting, or a later timeout would add keys that were not typed.
      EXPECT_FALSE(decoder.Pending());
    }
    // Both parts are non-empty: "\x1b[A" is split at 1 and at 2, and a one-byte case skips this
    // loop.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.Feed(c.bytes.substr(0, split));
      // One millisecond short of the limit, so the first part has to be held and joined to the
      // second.
      decoder.Elapse(KeyDecoder::kEscapeTimeoutMilliseconds - 1);
      decoder.Feed(c.bytes.substr(split));
      EXPECT_EQ(Describe(TakeAll(decoder)), Describe(c.keys)) << "split at " << split;
    }
    KeyDecoder decoder;  // one byte at a time, each just inside the timeout
    for (char byte : c.bytes) {
      decoder.Feed(std::string(1, byte));
      // Each byte restarts the wait. The seven bytes of "\x1b[21;2~" take 343 ms in all and still
      // make one key, which a limit on the whole sequence would break.
      decoder.Elapse(49);
    }
    EXPECT_EQ(Describe(TakeAll(decoder)), Describe(c.keys)) << "byte by byte";
  }
}

// Scan codes run on along each keyboard row: q to p is 16 to 25, a to l is 30 to 38, z to m is 44
// to 50. The digits follow their keys too, so 0 comes after 9 with 129.
TEST(KeyDecoder, AltLettersAndDigitsByThePcKeyboard) {
  // The keyboard row by row.
  // clang-format off
  const std::pair<char, uint8_t> table[] = {
      {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
      {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
      {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},
      {'n', 49}, {'m', 50}, {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
      {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129},
  };
  // clang-format on
  for (const auto& [key, scan_code] : table) {
    KeyDecoder decoder;
    // Braces make a text of two characters; parentheses would mean 27 copies of the key.
    decoder.Feed(std::string{'\x1b', key});
    EXPECT_EQ(Describe(TakeAll(decoder)), Describe({Alt(scan_code)})) << key;
  }
}

// At 49 ms a sequence can still be completed, at 50 it is given up. Its bytes then come out as
// separate keys, ESC first, except that ESC O turns into Alt-O and an unfinished UTF-8 character
// yields nothing.
TEST(KeyDecoder, PendingBytesTimeOutAtFiftyMilliseconds) {
  struct Case {
    const char* name;
    std::string first;
    int wait;
    std::string then;
    std::vector<LocalKey> keys;
  };
  const Case cases[] = {
      {"lone ESC still waits at 49", "\x1b", 49, "", {}},
      {"lone ESC is ESC at 50", "\x1b", 50, "", {Char(27)}},
      {"ESC then a letter at 49 is Alt", "\x1b", 49, "x", {Alt(45)}},
      {"ESC then a letter at 50 is ESC and the letter", "\x1b", 50, "x", {Char(27), Char('x')}},
      {"CSI finished at 49", "\x1b[", 49, "A", {Scan(72)}},
      {"CSI cut off at 50", "\x1b[", 50, "A", {Char(27), Char('['), Char('A')}},
      {"half a number cut off", "\x1b[1", 50, "", {Char(27), Char('['), Char('1')}},
      {"ESC O alone is Alt-O", "\x1bO", 50, "", {Alt(24)}},
      {"ESC O then P at 49 is F1", "\x1bO", 49, "P", {Scan(59)}},
      {"ESC ESC at 50", "\x1b\x1b", 50, "", {Char(27), Char(27)}},
      {"unfinished UTF-8 dropped", "\xE2\x96", 50, "a", {Char('a')}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(c.first);
    // The time comes in two steps, as a keyboard polled twice would see it.
    decoder.Elapse(c.wait / 2);
    // 49 splits into 24 and 25, and 50 into 25 and 25. Neither step reaches the limit by itself,
    // so the decoder has to add them up.
    decoder.Elapse(c.wait - c.wait / 2);
    decoder.Feed(c.then);
    EXPECT_EQ(Describe(TakeAll(decoder)), Describe(c.keys)) << c.name;
  }
}

TEST(KeyDecoder, TellsHowLongTheWaitHasLeft) {
  KeyDecoder decoder;
  // -1 means that no wait is running, which differs from 0 milliseconds left.
  EXPECT_EQ(decoder.MillisecondsUntilTimeout(), -1);
  decoder.Feed("\x1b");
  decoder.Elapse(20);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.MillisecondsUntilTimeout(), 30);
  decoder.Feed("[");  // a byte restarts the wait
  EXPECT_EQ(decoder.MillisecondsUntilTimeout(), 50);
  decoder.Feed("B");
  // The sequence is complete, so the wait is over even though its key has not been taken.
  EXPECT_EQ(decoder.MillisecondsUntilTimeout(), -1);
  // Peek leaves the key in place: the Take after it gets the same one, and only the second Take
  // finds nothing.
  EXPECT_EQ(decoder.Peek(), Scan(80));
  EXPECT_EQ(decoder.Take(), Scan(80));
  EXPECT_EQ(decoder.Take(), std::nullopt);
}

TEST(KeyDecoder, EndlessSequenceIsCutAndTheRestComesThroughHoweverItArrives) {
  const std::string bytes = "\x1b[" + std::string(40, '1') + "~ok";
  // The dropped 16 are ESC, "[" and 14 of the 40 digits, which leaves 26. The "~" then has no
  // sequence to end and arrives as a plain key.
  std::vector<LocalKey> expected(26, Char('1'));  // 16 bytes of the sequence are dropped
  for (char tail : std::string("~ok")) expected.push_back(Char(static_cast<uint8_t>(tail)));
  KeyDecoder whole;
  whole.Feed(bytes);
  EXPECT_EQ(Describe(TakeAll(whole)), Describe(expected));
  // No time passes here, so the cut depends on length alone and must fall at the same byte in both
  // deliveries.
  KeyDecoder byte_by_byte;
  for (char byte : bytes) byte_by_byte.Feed(std::string(1, byte));
  EXPECT_EQ(Describe(TakeAll(byte_by_byte)), Describe(expected));
}

}  // namespace
}  // namespace hgp::platform
