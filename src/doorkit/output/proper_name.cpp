// Capitalisation of names.
#include "doorkit/output/proper_name.hpp"

namespace hgp::doorkit {

namespace {

// ASCII only: the C library's toupper depends on the locale, and the door's bytes are
// the PC character set, whose upper half must pass through unchanged.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ProperName(std::string_view text) {
  std::string name(text);
  if (name.empty()) return name;
  for (char& c : name) c = AsciiLower(c);
  name[0] = AsciiUpper(name[0]);
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (kNameSeparators.find(name[i]) != std::string_view::npos) {
      name[i + 1] = AsciiUpper(name[i + 1]);
    }
  }
  return name;
}

}  // namespace hgp::doorkit
