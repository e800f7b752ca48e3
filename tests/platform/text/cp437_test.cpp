/*
 * Checks the PC character set in both directions: a byte to the UTF-8 text that shows it, and a
 * typed code point back to its byte. The two are not exact mirrors, since control bytes have
 * glyphs to show but cannot be typed through them.
 */
#include "platform/text/cp437.hpp"

#include <gtest/gtest.h>

namespace hgp::platform {
namespace {

TEST(Cp437, BytesShowTheirPcGlyphs) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x0A, "◙"},
      {0x0D, "♪"}, {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"}, {0x15, "§"}, {0x1B, "←"}, {0x1C, "∟"},
      {0x1F, "▼"}, {0x20, " "}, {'A', "A"},  {'~', "~"},  {0x7F, "⌂"}, {0x80, "Ç"}, {0x82, "é"},
      {0x9B, "¢"}, {0x9E, "₧"}, {0x9F, "ƒ"}, {0xA9, "⌐"}, {0xB0, "░"}, {0xB2, "▓"}, {0xB3, "│"},
      {0xBA, "║"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCE, "╬"}, {0xDA, "┌"}, {0xDB, "█"}, {0xDC, "▄"},
      {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xEC, "∞"}, {0xF9, "∙"}, {0xFA, "·"},
      {0xFB, "√"}, {0xFC, "ⁿ"}, {0xFE, "■"}, {0xFF, " "},
  };
  for (const Case& c : cases) {
    // The cast prints the byte as a number; a uint8_t would be streamed as a raw character.
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

// One case for each length from one to four bytes. U+00E9 splits into 00011 and 101001, which
// gives C3 and A9.
TEST(Cp437, Utf8EncodingByLength) {
  struct Case {
    char32_t point;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u2591', "\xE2\x96\x91"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(c.point, out);
    EXPECT_EQ(out, c.bytes) << std::hex << uint32_t(c.point);
  }
}

TEST(Cp437, TypedGlyphsMapBackToTheirByte) {
  // 0xFF is left out, as it shows as a blank. The round trip also proves that no two of the bytes
  // tested share a glyph.
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    EXPECT_EQ(Cp437FromCodePoint(kCp437[byte]), std::optional<uint8_t>(byte)) << byte;
  }
  EXPECT_EQ(Cp437FromCodePoint(U'q'), std::optional<uint8_t>('q'));
  // No glyph in the code page; and the graphic forms of control bytes are not typed.
  EXPECT_EQ(Cp437FromCodePoint(U'\u20AC'), std::nullopt);
  EXPECT_EQ(Cp437FromCodePoint(U'\u263A'), std::nullopt);
}

}  // namespace
}  // namespace hgp::platform
