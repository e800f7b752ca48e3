// Code page 437, the character set of the PC text screen, as Unicode: what the sysop's
// UTF-8 terminal must show for each byte in a screen cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace hgp::platform {

// The glyph of every byte. The control bytes 1 to 31 and 127 show their graphic forms,
// as the PC's video memory does; bytes 0 and 255 show as blanks.
extern const std::array<char32_t, 256> kCp437;

// The UTF-8 bytes of one code point (up to U+10FFFF).
void AppendUtf8(char32_t code_point, std::string& out);
// The UTF-8 bytes that show one CP437 byte.
std::string Cp437ToUtf8(uint8_t byte);
// The CP437 byte that shows a code point, for text typed on the sysop's terminal: ASCII
// as itself, the rest by the table; empty when CP437 has no such glyph.
std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point);

}  // namespace hgp::platform
