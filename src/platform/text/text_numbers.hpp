// The door's ways of reading a number out of a text. They are different rules on
// purpose, each kept where a file or a caller relies on it: a number the kit computes
// with, the registry's number lines, a number a caller types at a prompt, and the
// handles and ports of the line options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hgp::platform {

// The kit's rule, for every number it is handed as text (port, minutes, emulation):
// leading blanks skipped; "&" and the letter after it introduce hexadecimal digits
// (&H1F is 31); otherwise an optional "-" and the decimal digits up to the first other
// character. No digits gives 0; a number beyond 32 bits saturates.
int32_t ReadKitNumber(std::string_view text);

// The registry's rule for a caller-number line: its leading digits, after any blanks;
// a line without digits counts as 0. A number above `ceiling` gives `ceiling` + 1.
int32_t ReadLeadingDigits(std::string_view text, int32_t ceiling);

// A number typed at a prompt (the area to choose, the advert to delete): read from the
// start of the text as a leading sign, digits and a decimal point, any other character
// ending it; a text that does not begin with a number reads as 0 (leading blanks are
// skipped). The answer is the nearest whole number, halves to the even one as BASIC's
// conversion to an integer does (2.5 gives 2, 3.5 gives 4); beyond 32 bits it saturates.
int32_t ReadRoundedNumber(std::string_view text);

// The line options' rule for a handle or a port: the whole text is decimal digits,
// at least one, and the number is at most `maximum`; anything else is no number.
std::optional<int32_t> ReadDigitsOnly(std::string_view text, int32_t maximum);

}  // namespace hgp::platform
