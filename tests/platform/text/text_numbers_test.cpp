// The door's four ways of reading a number from a text, each against the cases its
// users rely on: the kit's, the registry's, a caller's typed answer, and a line option.
#include "platform/text/text_numbers.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace hgp::platform {
namespace {

// Reading skips leading blanks and stops at the first character that does not fit, so text without
// a number gives 0. After &H, in either case, the digits are hexadecimal: 1F is 16 + 15 = 31.
TEST(TextNumbers, TheKitsRuleTakesHexadecimalASignAndSaturates) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},
      {"2", 2},
      {"  17", 17},
      {"-5", -5},
      {"12abc", 12},
      {"", 0},
      {"abc", 0},
      {"&H1F", 31},
      {"&hff", 255},
      {" &H10", 16},
      {"180 ", 180},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadKitNumber(text), value) << text;
}

// A sign is not a digit, so "-5" gives 0 and not 5, and "3.9" stops at the point.
TEST(TextNumbers, TheRegistrysRuleTakesLeadingDigitsOnly) {
  const std::pair<const char*, int32_t> cases[] = {
      {"41", 41}, {"  7", 7}, {"12abc", 12}, {"", 0},     {"abc", 0},
      {"-5", 0},  {"+5", 0},  {"3.9", 3},    {"&H1F", 0}, {"007", 7},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadLeadingDigits(text, 32767), value) << text;
  // Past the ceiling, however long: one more than the ceiling.
  EXPECT_EQ(ReadLeadingDigits("32767", 32767), 32767);
  // The extra one lets a caller tell a number that is too large from the ceiling itself. 400 nines
  // give the same result, so the length of the text must not overflow the sum.
  EXPECT_EQ(ReadLeadingDigits("32768", 32767), 32768);
  EXPECT_EQ(ReadLeadingDigits(std::string(400, '9'), 32767), 32768);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. "1.2.3" is read as 1.2, and
// neither an exponent nor &H is understood.
TEST(TextNumbers, ATypedNumberIsReadToItsNearestWholeNumber) {
  const std::pair<const char*, int32_t> cases[] = {
      {"7", 7},
      {"07", 7},
      {"007", 7},
      {" 12", 12},
      {"+3", 3},
      {"-2", -2},
      {"3x", 3},
      {"12 4", 12},
      {"", 0},
      {"x7", 0},
      {"0", 0},
      {"000", 0},
      {"1.4", 1},
      {"1.6", 2},
      {".7", 1},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-1.6", -2},
      {"4.", 4},
      {"1.2.3", 1},
      {"-", 0},
      {".", 0},
      {"1e3", 1},
      {"&H10", 0},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadRoundedNumber(text), value) << text;
}

// The entire text must be digits, and a refusal is nullopt so that it cannot be mistaken for a
// valid 0. Leading zeros are accepted.
TEST(TextNumbers, ALineOptionIsDigitsOnlyUpToItsMaximum) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},
      {"5", 5},
      {"007", 7},
      {"65535", 65535},
      {"65536", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"+1", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"3x", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadDigitsOnly(text, 65535), value) << text;
  // With the largest int32_t as maximum there is no room above it, so the limit has to be tested
  // without overflowing.
  EXPECT_EQ(ReadDigitsOnly("2147483647", INT32_MAX), INT32_MAX);
}

}  // namespace
}  // namespace hgp::platform
