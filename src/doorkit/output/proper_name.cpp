// Capitalisation of names.
#include "doorkit/output/proper_name.hpp"

#include "platform/text/text.hpp"

namespace hgp::doorkit {

std::string ProperName(std::string_view text) {
  std::string name(text);
  if (name.empty()) return name;
  // Everything is lowered first, so the later steps only raise letters: "mcDONALD o'NEIL" ends as
  // "Mcdonald O'Neil".
  for (char& c : name) c = platform::AsciiLower(c);
  name[0] = platform::AsciiUpper(name[0]);
  // Stops one byte short, so a separator at the end never reaches past the name.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (kNameSeparators.find(name[i]) != std::string_view::npos) {
      name[i + 1] = platform::AsciiUpper(name[i + 1]);
    }
  }
  return name;
}

}  // namespace hgp::doorkit
