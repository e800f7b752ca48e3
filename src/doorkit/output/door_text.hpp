// Case and blanks as the door treats them. ASCII letters only: the C library's toupper
// depends on the locale, and the door's bytes are the PC character set, whose upper
// half must pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace hgp::doorkit {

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

// Leading and trailing blanks gone; blanks inside stay.
inline std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace hgp::doorkit
