// The multi-machine bed's two judges: the call-script reader, which must take a script
// exactly as written (a wrong byte sent is a call that proves nothing), and the registry
// check, which must catch every way a shared registry goes wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "call_script.hpp"
#include "registry_check.hpp"
#include "support/platform/temp_directory.hpp"

namespace {

using hgp::testing::CheckRegistry;
using hgp::testing::ParseCallScript;
using hgp::testing::ScriptStep;
using ::testing::HasSubstr;

TEST(CallScript, StepsAndTextsAreTakenExactly) {
  // The script mixes what the reader has to put up with: a comment, an empty line, blanks around a
  // step, doubled blanks between words and a CR before one line end.
  const std::vector<ScriptStep> steps = ParseCallScript(
      "# a comment\n"
      "expect \"Enter: \"\n"
      "\n"
      "  send \"{name}\\r\\x1b[A\\\\\\\"\"  \n"
      "mark menu\r\n"
      "barrier register\n"
      "terminate\n"
      "each \"Quit: \" send \"n\"  until \"No More Adverts\" count adverts\n");
  // ASSERT and not EXPECT, since the lines below index into the vector and must not run when it is
  // shorter.
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].kind, ScriptStep::Kind::kExpect);
  EXPECT_EQ(steps[0].text, "Enter: ");  // the trailing blank is part of the prompt
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[1].kind, ScriptStep::Kind::kSend);
  EXPECT_EQ(steps[1].text, "{name}\r\x1b[A\\\"");
  EXPECT_EQ(steps[2].kind, ScriptStep::Kind::kMark);
  EXPECT_EQ(steps[2].text, "menu");
  EXPECT_EQ(steps[3].kind, ScriptStep::Kind::kBarrier);
  EXPECT_EQ(steps[4].kind, ScriptStep::Kind::kTerminate);
  EXPECT_EQ(steps[5].kind, ScriptStep::Kind::kEach);
  EXPECT_EQ(steps[5].text, "Quit: ");
  EXPECT_EQ(steps[5].reply, "n");
  EXPECT_EQ(steps[5].until, "No More Adverts");
  EXPECT_EQ(steps[5].label, "adverts");

  const hgp::testing::ScriptCaller caller{"Ann Ash", "ANNIE", 7};
  EXPECT_EQ(hgp::testing::ForCaller("{name}/{alias}/{index}/{other}", caller),
            "Ann Ash/ANNIE/7/{other}");
  // Only a complete, known {KEY} is replaced. The empty pair and the unclosed {area stay as they
  // are, and {{name}} loses just its inner braces to the name.
  EXPECT_EQ(hgp::testing::ForCaller("{}{area}{{name}}{area", caller, {{"area", "12"}}),
            "{}12{Ann Ash}{area");
}

TEST(CallScript, FaultsNameTheirLine) {
  const struct {
    const char* script;
    // A part of the expected message, looked up with HasSubstr, so the rest of the wording may
    // change freely.
    const char* fault;
  } cases[] = {
      {"expect Enter", "line 1: the text must be quoted"},
      {"send \"abc", "line 1: the text has no closing quote"},
      {"\nsend \"a\" b", "line 2: something follows the closing quote"},
      {"send \"\\q\"", "unknown escape \\q"},
      {"send \"\\x4\"", "\\x needs two hexadecimal digits"},
      {"send \"\"", "an empty text"},
      {"mark two words", "mark needs one word"},
      {"terminate now", "terminate takes nothing"},
      {"wait \"x\"", "unknown step \"wait\""},
      {"each \"a\" send \"b\" until \"c\"", "each needs: each \"PROMPT\""},
      {"each \"a\" sends \"b\" until \"c\" count x", "each needs: each \"PROMPT\""},
      {"each \"a\" send \"\" until \"c\" count x", "an empty text"},
      {"each \"a\" send \"b\" until \"c\" count two words", "each needs one word for its count"},
      {"# nothing\n", "the script has no steps"},
  };
  for (const auto& c : cases) {
    try {
      ParseCallScript(c.script);
      // Reached only when nothing was thrown. The failure is recorded without leaving the loop, so
      // one run shows each script that was wrongly accepted.
      ADD_FAILURE() << c.script << ": no fault";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.fault)) << c.script;
    }
  }
}

TEST(CallScript, TextLinesKeepEmptyLinesAndEscapes) {
  // An empty line in the file is skipped, but a quoted empty text is kept as an empty string. The
  // expected byte is written as two adjacent literals because a C++ hex escape takes in every hex
  // digit that follows, so "\x9c5" would be a single oversized character; the reader stops after
  // two digits.
  EXPECT_THAT(
      hgp::testing::ParseTextLines("# what a call leaves\n\"{date}\"\n\n  \"\"\n\"\\x9c5\"\n"),
      ::testing::ElementsAre("{date}", "",
                             "\x9c"
                             "5"));
  EXPECT_THROW(hgp::testing::ParseTextLines("plain text\n"), std::runtime_error);
}

// The bed's own scripts and advert files read without a fault, so that a slip in one shows
// here and not as a call that hangs on a machine.
TEST(CallScript, TheBedsCallsAreSound) {
  namespace fs = std::filesystem;
  // Counts the files so that an empty directory fails the test; otherwise the loop would pass
  // without having read anything.
  int read = 0;
  for (const auto& entry :
       fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "tests/multi-machine/calls")) {
    const std::string text = hgp::testing::ReadFileBytes(entry.path());
    // The extension picks the reader: .call files are scripts, and everything else in the
    // directory has to be lines of quoted texts.
    if (entry.path().extension() == ".call") {
      EXPECT_NO_THROW(ParseCallScript(text)) << entry.path();
    } else {
      EXPECT_NO_THROW(hgp::testing::ParseTextLines(text)) << entry.path();
    }
    ++read;
  }
  EXPECT_GT(read, 0);
}

TEST(CallScript, CallerListsTakeAnAliasAfterATab) {
  const auto callers =
      hgp::testing::ParseCallerList("Ann Ash\tANNIE\r\n\nBob Bell\nCy Cole\tCy Cole\t7\n");
  ASSERT_EQ(callers.size(), 3u);
  EXPECT_EQ(callers[0].alias, "ANNIE");
  EXPECT_EQ(callers[1].name, "Bob Bell");
  EXPECT_EQ(callers[1].alias, "Bob Bell");
  // Bob stands on the third line of the text but is caller 2, because the empty line before him
  // takes no place in the list.
  EXPECT_EQ(callers[1].index, 2);
  EXPECT_EQ(callers[2].alias, "Cy Cole");
  EXPECT_EQ(callers[2].index, 7) << "the index the calls had, not the line's place";
  EXPECT_THROW(hgp::testing::ParseCallerList("Cy\tCy\tseven\n"), std::runtime_error);
}

TEST(RegistryCheck, ASoundRegistryPasses) {
  // Cy is in the third argument only, and his pair is still accepted, so a registry may hold names
  // beyond those in the second argument as long as they are given there.
  const auto report = CheckRegistry("Ann\r\n1\r\nBob\r\n2\r\nCy\r\n3\r\n", {"Ann", "Bob"}, {"Cy"});
  // The streamed part is evaluated only when the expectation fails, which is when the list has a
  // front element to show.
  EXPECT_TRUE(report.faults.empty()) << report.faults.front();
  EXPECT_EQ(report.pairs, 3);
  EXPECT_EQ(report.Summary(), "3 pairs, 0 numbers held twice, 0 callers without a number: sound");
  // No bytes and no callers is a sound registry, not a fault.
  EXPECT_TRUE(CheckRegistry("", {}).faults.empty());
}

TEST(RegistryCheck, EachWayOfGoingWrongIsCaught) {
  const struct {
    const char* bytes;
    const char* fault;
  } cases[] = {
      {"Ann\r\n1\r\nBob\r\n", "line 3 (\"Bob\") is a name without its number"},
      {"Ann\r\n1\r\nBob\r\n2", "the file ends inside line 4: \"2\""},
      {"Ann\r\n1\r\nBob\n2\r\n", "line 3 holds a bare CR or LF"},
      {"Ann\r\n1\r\nBob\r\n1\r\n", "number 1 is held by Ann, Bob"},
      {"Ann\r\n1\r\nBob\r\n3\r\n", "pair 2 (\"Bob\") holds number 3"},
      {"Ann\r\n01\r\nBob\r\n2\r\n", "pair 1 (\"Ann\") holds no number but \"01\""},
      {"Ann\r\n1\r\nAnn\r\n2\r\n", "pair 2 (\"Ann\") registers a caller already in pair 1"},
      {"Ann\r\n1\r\nZed\r\n2\r\n", "pair 2 (\"Zed\") names nobody who called"},
      {"Ann\r\n1\r\n", "\"Bob\" has no number"},
  };
  for (const auto& c : cases) {
    const auto report = CheckRegistry(c.bytes, {"Ann", "Bob"});
    std::string faults;
    // One bad file can give several faults, so they are joined and the expected one may stand
    // anywhere among them.
    for (const std::string& fault : report.faults) faults += fault + "\n";
    EXPECT_THAT(faults, HasSubstr(c.fault)) << c.bytes;
  }
  const auto twice = CheckRegistry("Ann\r\n1\r\nBob\r\n1\r\n", {"Ann", "Bob", "Cy"});
  // A number shared by two callers counts once, not once per holder. Only Cy is missing, since Bob
  // does have a number, if a shared one.
  EXPECT_EQ(twice.numbers_held_twice, 1);
  EXPECT_EQ(twice.callers_missing, 1);
}

}  // namespace
