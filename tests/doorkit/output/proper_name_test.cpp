#include "doorkit/output/proper_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hgp::doorkit {
namespace {

struct NameCase {
  std::string given;
  std::string expected;
};

TEST(ProperName, GivesTheUsualWrittenForm) {
  const NameCase cases[] = {
      {"", ""},
      {"JOHN SMITH", "John Smith"},
      {"john smith", "John Smith"},
      {"jOhN sMiTh", "John Smith"},
      {"o'brien-jones jr.", "O'Brien-Jones Jr."},
      {"mary  ann", "Mary  Ann"},
      {" bob", " Bob"},
      {"dr.who", "Dr.Who"},
      {"mcdonald", "Mcdonald"},
      {"123abc", "123abc"},
      {"bob-", "Bob-"},
      {"x", "X"},
      {"-", "-"},
      {"a--b", "A--B"},
      {"anne_marie", "Anne_marie"},  // an underscore is no separator
      {"tab\tname", "Tab\tname"},    // nor is a tab
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProperName(c.given), c.expected) << "given \"" << c.given << "\"";
  }
}

TEST(ProperName, LeavesEveryByteThatIsNotAnAsciiLetterAlone) {
  // 0x8E (A umlaut) and 0x84 (a umlaut) in the PC character set: no case mapping for them,
  // and NUL and high bytes keep their place.
  const char given_bytes[] = "\x84rger \x8E\x00Z \xFF";
  const char expected_bytes[] = "\x84rger \x8E\x00z \xFF";
  const std::string given(given_bytes, sizeof given_bytes - 1);
  const std::string expected(expected_bytes, sizeof expected_bytes - 1);
  EXPECT_EQ(ProperName(given), expected);
  EXPECT_EQ(ProperName(given).size(), given.size());
}

}  // namespace
}  // namespace hgp::doorkit
