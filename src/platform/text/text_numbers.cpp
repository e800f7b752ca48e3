/*
 * Reads numbers out of text into 32-bit integers, each reader with its own rule for signs, stray
 * characters and values too large. ReadDigitsOnly refuses text that is not wholly digits; the
 * others skip leading blanks, stop at the first character that does not fit and give 0 when no
 * digit was found. Values gather in a wider type, so the limit is tested before narrowing.
 */
#include "platform/text/text_numbers.hpp"

#include <climits>
#include <cmath>

namespace hgp::platform {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int32_t Saturate(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

}  // namespace

int32_t ReadKitNumber(std::string_view text) {
  size_t at = SkipBlanks(text, 0);
  int64_t value = 0;
  if (at < text.size() && text[at] == '&') {
    // The letter is skipped unchecked; a lone "&" puts the index past the end, the loop does not
    // run and the result is 0. &H1F gives 1 * 16 + 15 = 31.
    at += 2;  // "&" and the letter after it, as in &H1F
    for (; at < text.size() && HexDigit(text[at]) >= 0; ++at) {
      value = value * 16 + HexDigit(text[at]);
      if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    value = value * 10 + (text[at] - '0');
    // The value is then already past the limit, so Saturate gives the right end for either sign.
    if (value > INT32_MAX) break;  // saturate: a huge number is still a number
  }
  return Saturate(negative ? -value : value);
}

int32_t ReadLeadingDigits(std::string_view text, int32_t ceiling) {
  int64_t value = 0;
  for (size_t at = SkipBlanks(text, 0); at < text.size() && IsDigit(text[at]); ++at) {
    value = value * 10 + (text[at] - '0');
    // Every number above the ceiling comes back as ceiling + 1: with 50, both 51 and 999 give 51.
    // The ceiling must therefore be below INT32_MAX.
    if (value > ceiling) return ceiling + 1;
  }
  return static_cast<int32_t>(value);
}

int32_t ReadRoundedNumber(std::string_view text) {
  size_t at = SkipBlanks(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // Digits past what any 32-bit number needs only decide saturation; the value is held
  // as a double, exact for the digits that matter.
  double value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    // Further digits are still stepped over, so a decimal point after them is found.
    if (value < 1e12) value = value * 10 + (text[at] - '0');
  }
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; at < text.size() && IsDigit(text[at]); ++at, scale /= 10) {
      value += (text[at] - '0') * scale;
    }
  }
  // 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(negative ? -value : value);  // halves to even
  if (rounded > INT32_MAX) return INT32_MAX;
  if (rounded < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// A blank or a sign also makes the result empty, but leading zeros pass: 007 gives 7.
std::optional<int32_t> ReadDigitsOnly(std::string_view text, int32_t maximum) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char digit : text) {
    if (!IsDigit(digit)) return std::nullopt;
    value = value * 10 + (digit - '0');
    if (value > maximum) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace hgp::platform
