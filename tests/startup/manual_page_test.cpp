// The manual page against --help: every option and variable that --help names is in the
// page and the page names none that --help does not; and the page renders without a
// warning from groff (and from mandoc where it is installed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "startup/command_line.hpp"
#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::startup {
namespace {

// The page's text with the roff escapes that can sit inside an option's name taken out:
// \- is a hyphen, \fB and the like change the font, \c joins lines, \e is a backslash.
std::string PlainText(const std::string& roff) {
  std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\c\n)"), "");
  return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// Every option (--name) and environment variable (HGP_NAME) the text mentions.
std::set<std::string> Names(const std::string& text) {
  std::set<std::string> names;
  static const std::regex kName(R"(--[a-z][a-z-]*[a-z]|HGP_[A-Z_]*[A-Z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kName);
       it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

// The page as it is installed: configured by the build from man/haggleport.1.in.
std::string ManualPage() {
  return testing::ReadFileBytes(HGP_MANUAL_PAGE);
}

TEST(ManualPage, NamesEveryOptionAndVariableOfTheHelpAndNoOthers) {
  const std::set<std::string> help = Names(HelpText());
  const std::set<std::string> page = Names(PlainText(ManualPage()));
  ASSERT_THAT(help, ::testing::IsSupersetOf({"--line", "HGP_LINE", "--make-home", "HGP_SYSOP"}))
      << "the names are read out of --help";
  for (const std::string& name : help)
    EXPECT_TRUE(page.count(name)) << name << " is not in the page";
  for (const std::string& name : page) {
    // The page may name a drive's own variable as an example of HGP_DRIVE_X.
    if (name.starts_with("HGP_DRIVE_")) continue;
    EXPECT_TRUE(help.count(name)) << name << " is in the page but not in --help";
  }
}

TEST(ManualPage, RendersWithoutWarnings) {
  const std::string page = HGP_MANUAL_PAGE;
  ASSERT_NE(testing::RunCommand("command -v groff"), "")
      << "groff is missing (scripts/install-deps test installs it)";
  EXPECT_EQ(testing::RunCommand("groff -man -ww -z -Tutf8 '" + page + "' 2>&1"), "");
  if (testing::RunCommand("command -v mandoc") != "") {
    EXPECT_EQ(testing::RunCommand("mandoc -Tlint -W warning '" + page + "' 2>&1"), "");
  }
  EXPECT_THAT(ManualPage(), ::testing::Not(::testing::HasSubstr("@")))
      << "every placeholder configured";
}

}  // namespace
}  // namespace hgp::startup
