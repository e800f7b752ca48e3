// Capitalisation of names, as typed by callers and as drop files hold them: all lower
// case except the first letter and each letter after a blank, apostrophe, hyphen or full stop.
#pragma once

#include <string>
#include <string_view>

namespace hgp::doorkit {

// The separators after which a letter is capitalised.
inline constexpr std::string_view kNameSeparators = "' -.";

// The name with the same length and the usual written form. Only A-Z and a-z change
// case; every other byte (digits, the PC's upper-half letters) stays as it is.
std::string ProperName(std::string_view text);

}  // namespace hgp::doorkit
