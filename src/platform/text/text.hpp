// Case, blanks and drive letters as the door treats them. ASCII letters only: the C
// library's toupper depends on the locale, and the door's bytes are the PC character
// set, whose upper half must pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace hgp::platform {

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Leading and trailing blanks gone; blanks inside stay. Only the blank itself counts:
// a tab or a control character is part of the text.
inline std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}
inline std::string_view TrimLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}
// Empty, or blanks only.
inline bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// `text` with zeros in front to `width` characters; a longer text stays as it is
// (7 gives 007 for a width of 3, 1042 stays 1042).
inline std::string ZeroPadded(std::string_view text, size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, '0') + std::string(text);
}

// The text with every CR and LF left out: a line written into a file of lines must not
// become two (or a line of another record) when it is read back.
inline std::string WithoutLineBreaks(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') line += c;
  }
  return line;
}

// A C0 control (0 to 31) or DEL (127): a byte that a terminal acts on rather than draws.
// Bytes 128 to 255 are not: they are the PC character set's letters and graphics.
inline bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Stored text as it may be shown (a record on a caller's screen, a listing, a log line):
// every C0 control and DEL as a blank, so that no text a caller, another program or an
// older door stored drives a terminal (clears it, moves its cursor, makes it answer into
// the line) or breaks a line. One byte for one byte, so columns and lengths stay as they
// were; 0x80 and above are CP437 letters and stay.
inline std::string ShownText(std::string_view stored) {
  std::string shown(stored);
  for (char& c : shown) {
    if (IsControlByte(c)) c = ' ';
  }
  return shown;
}

// A DOS drive letter: A to Z in either case.
inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Whether a path begins with a drive, as C:\RA or C:NAME do.
inline bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

}  // namespace hgp::platform
