// --check-home through the program: a sound home reports nothing; each fault planted
// alone in a copy of it is the one finding, naming its file; nothing is changed but by
// --repair, which removes only the garbage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/tool_run.hpp"

namespace hgp::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RunTool;
using testing::TempDirectory;

// Posted by NET MENDER, number 003, a registered caller, so the advert brings no finding of its
// own. Its second line says 9 under whatever name it is filed, and the cases using it still expect
// a single finding.
constexpr std::string_view kAdvert =
    "05-01-2024\r\n9\r\nNET MENDER\r\n003\r\nLamp\r\n$5\r\nWorks.\r\n";

// Binary mode keeps the CR LF endings as given. A failed open ends this helper and marks the test
// failed, but the calling test goes on.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Moves the modification time back, by which an abandoned temporary is told from one still being
// written. It must follow the write, since writing sets the time to now.
void Age(const fs::path& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Every file under the home with its bytes (a link as where it leads).
std::map<std::string, std::string> Snapshot(const fs::path& home) {
  // Two of these maps are compared to show that a run changed nothing, so directories get an entry
  // as well: one that is added or lost makes the maps differ.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    const std::string name = fs::relative(entry.path(), home).string();
    // Links are sorted out first because is_regular_file() follows them, and a planted link to
    // /etc/passwd would otherwise be read as if it were the home's own file.
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = testing::ReadFileBytes(entry.path());
    } else {
      // A FIFO ends up here unopened; reading one that has no writer would block the test.
      files[name] = "<not a file>";
    }
  }
  return files;
}

// The lines of a report that are findings: not the counts, not the last line, not the
// removals or the notes.
std::vector<std::string> Findings(const std::string& report) {
  std::vector<std::string> lines = testing::LinesOf(report);
  std::vector<std::string> findings;
  // Stops before the last line, the verdict. Writing at + 1 < size() also copes with an empty
  // report, where size() - 1 would wrap round to a huge number.
  for (size_t at = 0; at + 1 < lines.size(); ++at) {
    const std::string& line = lines[at];
    // A line that ends in "(a note)" tells the sysop something without counting as a fault, so it
    // is left out here and does not by itself change the exit status.
    if (line.starts_with("removed ") || line.starts_with("Counted: ") ||
        line.ends_with("(a note)")) {
      continue;
    }
    findings.push_back(line);
  }
  return findings;
}

// Each test gets a demo home of its own, because the repair test changes it in place.
class HomeCheck : public ::testing::Test {
 protected:
  void SetUp() override { testing::MakeDemoHome(sound_); }
  TempDirectory sound_;
};

TEST_F(HomeCheck, ASoundHomeReportsNothingAndExitsZero) {
  // Taken before the program runs, so that even a file the check created and left behind would
  // show.
  const auto before = Snapshot(sound_.path());
  const testing::ToolRun run = RunTool({"--check-home=" + sound_.str()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(Findings(run.out), ::testing::IsEmpty()) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Counted: 7 areas; 6 adverts (area 1: 3, area 2: 3); 1 message "
                                 "in 1 mailbox; 4 callers of 32,767; "));
  EXPECT_THAT(run.out, HasSubstr(sound_.str() + ": sound, nothing to mend.\n"));
  EXPECT_EQ(Snapshot(sound_.path()), before) << "reads everything and changes nothing";

  // As a call finds its home: --home, or the directory it starts in.
  EXPECT_EQ(RunTool({"--home=" + sound_.str(), "--check-home"}).out, run.out);
  // The whole reports are compared, counts and paths included, so the three ways of naming the
  // home must lead to the same check and print the same directory.
  EXPECT_EQ(RunTool({"--check-home"}, sound_.str()).out, run.out);
}

TEST_F(HomeCheck, EachFaultPlantedAloneIsTheOneFindingAndNamesItsFile) {
  // One row plants one fault in a fresh copy. The path handed to plant is the copy's, and file is
  // what the finding must name, which for a mailbox is a pattern and not a single file.
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> plant;
    std::string file;     // relative to the home
    std::string finding;  // part of what the line says
  };
  // Declared outside the table because one row's lambda captures it by reference.
  const std::string long_line(60, 'x');
  const Case cases[] = {
      // The home's own files.
      {"no configuration", [](const fs::path& h) { fs::remove(h / "HGP-CONF.CFG"); },
       "HGP-CONF.CFG", "missing or empty: the next caller"},
      {"a configuration of one line",
       [](const fs::path& h) { Write(h / "HGP-CONF.CFG", "/SRV/BBS/HGPORT\r\n"); }, "HGP-CONF.CFG",
       "holds one line, no sysop's name"},
      {"a configuration naming another home",
       [this](const fs::path& h) { Write(h / "HGP-CONF.CFG", sound_.str() + "\r\nTHE SYSOP\r\n"); },
       "HGP-CONF.CFG", "not this directory"},
      {"a configuration naming no directory",
       [](const fs::path& h) { Write(h / "HGP-CONF.CFG", "/SRV/NOWHERE\r\nTHE SYSOP\r\n"); },
       "HGP-CONF.CFG", "which is no directory: every call ends on Error Code 76"},
      {"no area list", [](const fs::path& h) { fs::remove(h / "HGPAREAS.CFG"); }, "HGPAREAS.CFG",
       "missing: a caller who browses"},
      {"an empty area list", [](const fs::path& h) { Write(h / "HGPAREAS.CFG", ""); },
       "HGPAREAS.CFG", "empty: a caller who browses"},
      {"a screen missing", [](const fs::path& h) { fs::remove(h / "HGP-MENU.ANS"); },
       "HGP-MENU.ANS", "missing: callers see \"File Not Found: "},
      {"a screen that is a directory",
       [](const fs::path& h) {
         // The demo home has a real screen under this name, so the file must go before a directory
         // can take its place.
         fs::remove(h / "HGP-KILL.ANS");
         fs::create_directory(h / "HGP-KILL.ANS");
       },
       "HGP-KILL.ANS", "a directory, not a screen file"},
      // Adverts.
      {"an advert too short",
       [](const fs::path& h) { Write(h / "ADDS/_001_003.ADD", "05-01-2024\r\n3\r\nA\r\n003\r\n"); },
       "ADDS/_001_003.ADD", "too short to be an advert"},
      {"an advert's item too long",
       [](const fs::path& h) {
         Write(h / "ADDS/_001_003.ADD", "05-01-2024\r\n3\r\nNET MENDER\r\n003\r\n" +
                                            std::string(63, 'i') + "\r\n$5\r\nx\r\n");
       },
       "ADDS/_001_003.ADD", "line 5, the item, is 63 characters long"},
      {"an advert's description line too long",
       [&](const fs::path& h) {
         Write(h / "ADDS/_001_003.ADD",
               "05-01-2024\r\n3\r\nNET MENDER\r\n003\r\nLamp\r\n$5\r\nok\r\n" + long_line + "\r\n");
       },
       "ADDS/_001_003.ADD", "line 8 is 60 characters long"},
      {"an advert's date no date",
       [](const fs::path& h) {
         // The date has the right shape, but even in the leap year 2024 February ends on the 29th.
         Write(h / "ADDS/_001_003.ADD",
               "02-30-2024\r\n3\r\nNET MENDER\r\n003\r\nLamp\r\n$5\r\nx\r\n");
       },
       "ADDS/_001_003.ADD", "\"02-30-2024\" is not a date"},
      {"an advert's poster no caller",
       [](const fs::path& h) {
         // Well formed but not in the demo's registry, unlike the next case, where the line is no
         // number at all.
         Write(h / "ADDS/_001_003.ADD",
               "05-01-2024\r\n3\r\nNET MENDER\r\n042\r\nLamp\r\n$5\r\nx\r\n");
       },
       "ADDS/_001_003.ADD", "poster's number 042, is no caller"},
      {"an advert's poster number no number",
       [](const fs::path& h) {
         Write(h / "ADDS/_001_003.ADD",
               "05-01-2024\r\n3\r\nNET MENDER\r\nabc\r\nLamp\r\n$5\r\nx\r\n");
       },
       "ADDS/_001_003.ADD", "\"abc\", is not a caller number"},
      {"an advert's alias in small letters",
       [](const fs::path& h) {
         // Adverts carry the alias in capitals, while messages carry the sender's name in the
         // registry's letter case; a message case further down plants the opposite fault.
         Write(h / "ADDS/_001_003.ADD",
               "05-01-2024\r\n3\r\nNet Mender\r\n003\r\nLamp\r\n$5\r\nx\r\n");
       },
       "ADDS/_001_003.ADD", "the alias \"Net Mender\", is not in capitals"},
      {"an advert named in small letters",
       [](const fs::path& h) { Write(h / "ADDS/_001_003.add", std::string(kAdvert)); },
       "ADDS/_001_003.add", "named in small letters"},
      {"an advert in no listed area",
       [](const fs::path& h) { Write(h / "ADDS/_009_001.ADD", std::string(kAdvert)); },
       "ADDS/_009_001.ADD", "area 9 is not in HGPAREAS.CFG (7 areas)"},
      {"an empty advert", [](const fs::path& h) { Write(h / "ADDS/_001_003.ADD", ""); },
       "ADDS/_001_003.ADD", "empty, no advert"},
      {"a directory named as an advert",
       [](const fs::path& h) { fs::create_directory(h / "ADDS/_001_003.ADD"); },
       "ADDS/_001_003.ADD", "a directory, not an advert"},
      {"a link named as an advert",
       [](const fs::path& h) { fs::create_symlink("/etc/passwd", h / "ADDS/_001_003.ADD"); },
       "ADDS/_001_003.ADD", "a symbolic link, not an advert"},
      {"a FIFO named as an advert",
       [](const fs::path& h) { ASSERT_EQ(::mkfifo((h / "ADDS/_001_003.ADD").c_str(), 0644), 0); },
       "ADDS/_001_003.ADD", "a FIFO, a device or a socket, not an advert"},
      {"an old temporary",
       [](const fs::path& h) {
         Write(h / "ADDS/.hgp-1-0-2.tmp", "05-01-2024\r\n");
         // Without the ageing, this file would pass for a record another node is saving at this
         // moment and would bring a note instead of a finding.
         Age(h / "ADDS/.hgp-1-0-2.tmp", std::chrono::hours(3));
       },
       "ADDS/.hgp-1-0-2.tmp", "a temporary 3 hours old, left by a door stopped"},
      // Mail.
      {"a message too short",
       [](const fs::path& h) {
         // The first three digits of a message's name are the caller whose mailbox it is in and
         // the last its place there, so this is message 2 of caller 001. Three of the thirteen
         // lines are present.
         Write(h / "MESSAGES/0012.MSG", "002\r\nHarbour Master\r\nBell\r\n");
       },
       "MESSAGES/0012.MSG", "only 3 lines; the door writes 13"},
      {"a message's sender no caller",
       [](const fs::path& h) {
         // All thirteen lines are here, nine of them blank, so that length is no second fault
         // beside the unknown sender.
         Write(h / "MESSAGES/0012.MSG",
               "077\r\nHarbour Master\r\nBell\r\nHi\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
       },
       "MESSAGES/0012.MSG", "sender's number 077, is no caller"},
      {"a message's sender in capitals",
       [](const fs::path& h) {
         // The number belongs to the right caller, so nothing but the letter case of the name
         // differs from the registry.
         Write(h / "MESSAGES/0012.MSG",
               "002\r\nHARBOUR MASTER\r\nBell\r\nHi\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
       },
       "MESSAGES/0012.MSG", "not in the letter case the door writes (\"Harbour Master\")"},
      {"a message line too long",
       [](const fs::path& h) {
         Write(h / "MESSAGES/0012.MSG", "002\r\nHarbour Master\r\nBell\r\n" + std::string(68, 'm') +
                                            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
       },
       "MESSAGES/0012.MSG", "line 4 is 68 characters long"},
      {"a mailbox of no caller",
       [](const fs::path& h) { fs::copy_file(h / "MESSAGES/0011.MSG", h / "MESSAGES/0091.MSG"); },
       "MESSAGES/009*.MSG",
       "the mailbox of caller 009, whom HGPUSERS.INF does not know: 1 message"},
      {"a link named as a message",
       [](const fs::path& h) { fs::create_symlink("/etc/passwd", h / "MESSAGES/0012.MSG"); },
       "MESSAGES/0012.MSG", "a symbolic link, not a message"},
      {"an empty message", [](const fs::path& h) { Write(h / "MESSAGES/0012.MSG", ""); },
       "MESSAGES/0012.MSG", "empty, no message"},
      // The registry.
      {"a registry torn",
       [](const fs::path& h) {
         Write(h / "HGPUSERS.INF",
               "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nNet Mender\r\n3\r\n"
               "Baud Rate\r\n4\r\nHalf A Pair\r\n");
       },
       "HGPUSERS.INF", "pair 5 (lines 9 and 10): the name \"Half A Pair\" has no number line"},
      {"a number given twice",
       [](const fs::path& h) {
         // The finding names both holders, and the pair of the earlier one, so the sysop can see
         // which entry came first.
         Write(h / "HGPUSERS.INF",
               "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nNet Mender\r\n3\r\n"
               "Baud Rate\r\n4\r\nNew Comer\r\n3\r\n");
       },
       "HGPUSERS.INF", "number 3 is given to New Comer and to Net Mender (pair 3)"},
      {"numbers out of order",
       [](const fs::path& h) {
         // The numbers are the same four as in the sound registry and each is still given once;
         // swapping the last two pairs leaves order as the one fault.
         Write(h / "HGPUSERS.INF",
               "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nBaud Rate\r\n4\r\n"
               "Net Mender\r\n3\r\n");
       },
       "HGPUSERS.INF", "number 3 of Net Mender comes after 4: numbers out of order"},
      {"a name twice",
       [](const fs::path& h) {
         // The second entry has a fresh number, higher than those before it, so neither the check
         // for repeated numbers nor the one for order has anything to say.
         Write(h / "HGPUSERS.INF",
               "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nNet Mender\r\n3\r\n"
               "Baud Rate\r\n4\r\nNet Mender\r\n5\r\n");
       },
       "HGPUSERS.INF", "Net Mender is registered twice (number 5, and 3 in pair 3)"},
      {"a registry at its cap",
       [](const fs::path& h) {
         // The jump from 4 to 32767 brings no finding of its own. What is reported is that no
         // number is left for the next new caller.
         Write(h / "HGPUSERS.INF",
               "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nNet Mender\r\n3\r\n"
               "Baud Rate\r\n4\r\nLast One\r\n32767\r\n");
       },
       "HGPUSERS.INF", "has given its last number, 32,767"},
      // The lists and logs.
      {"a lock-out list too long",
       [](const fs::path& h) { Write(h / "LOCK-OUT.LST", std::string((1 << 20) + 1, 'x')); },
       "LOCK-OUT.LST", "over the 1 MB the door reads"},
      {"a refused-delete log with a torn line",
       [](const fs::path& h) {
         // The first line is a whole refusal and must pass. The second breaks off after a word,
         // with no line ending, as a write cut short would leave it.
         Write(h / "!BADPASS.LOG",
               "Jane Doe 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n"
               "Other ");
       },
       "!BADPASS.LOG", "1 line is not a whole refusal (the first: line 2, the last, \"Other \")"},
  };
  int copy = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies stand beside the sound home, not inside it, so that no copy ends up holding the ones
    // before it. The counter gives each its own name.
    const fs::path home = sound_.path().parent_path() /
                          (sound_.path().filename().string() + "-copy" + std::to_string(++copy));
    // A configuration that names another directory is itself a finding, so the copy's must name
    // the copy, or each case would bring two.
    testing::CopyHome(sound_.path(), home);
    c.plant(home);
    // Taken after the fault is planted, since the question is what the check changes, not what the
    // case did.
    const auto before = Snapshot(home);
    const testing::ToolRun run = RunTool({"--check-home=" + home.string()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::vector<std::string> findings = Findings(run.out);
    // Fatal, because the lines below read findings[0], which an empty list does not have.
    ASSERT_EQ(findings.size(), 1u) << run.out;
    // The path is matched from the start of the line up to its colon, so a finding that merely
    // mentions the file further on does not pass.
    EXPECT_THAT(findings[0], ::testing::StartsWith((home / c.file).string() + ": ")) << run.out;
    EXPECT_THAT(findings[0], HasSubstr(c.finding)) << run.out;
    EXPECT_THAT(testing::LinesOf(run.out).back(), HasSubstr(": 1 finding above"));
    EXPECT_EQ(Snapshot(home), before) << "nothing changed without --repair";
    // The copy lies outside the fixture's temporary directory, so it has to be removed here.
    fs::remove_all(home);
  }
}

TEST_F(HomeCheck, RepairRemovesOnlyTheGarbageAndSaysEachRemoval) {
  const fs::path home = sound_.path();
  // Planted in both record directories, because the repair has to clear adverts and mail alike.
  // The ages, 2 and 30 hours, must come back in the removal lines.
  Write(home / "ADDS/.hgp-10-0-1.tmp", "05-01-2024\r\n");
  Age(home / "ADDS/.hgp-10-0-1.tmp", std::chrono::hours(2));
  Write(home / "MESSAGES/.hgp-10-1-1.tmp", "002\r\n");
  Age(home / "MESSAGES/.hgp-10-1-1.tmp", std::chrono::hours(30));
  Write(home / "ADDS/.hgp-11-0-1.tmp", "05-01-2024\r\n");  // another node saving right now
  Write(home / "ADDS/_002_007.ADD", "");
  Write(home / "MESSAGES/0015.MSG", "");
  Write(home / "ADDS/_001_003.ADD", "05-01-2024\r\n3\r\nA\r\n");  // short: for the sysop
  fs::create_symlink("/etc/passwd", home / "ADDS/_001_005.ADD");
  // Has a temporary's name but is a link, so it must be reported and left, and the sound advert it
  // points to must stay untouched.
  fs::create_symlink(home / "ADDS/_001_001.ADD", home / "ADDS/.hgp-12-0-1.tmp");
  // A file the door has no name for: neither removed nor reported, as the exact list of findings
  // below confirms.
  Write(home / "MESSAGES/notes.txt", "the sysop's own\n");
  // The expected state is everything planted less the four garbage files. Comparing whole
  // snapshots shows both that those went and that nothing else was removed or altered.
  auto expected = Snapshot(home);
  for (const char* garbage : {"ADDS/.hgp-10-0-1.tmp", "MESSAGES/.hgp-10-1-1.tmp",
                              "ADDS/_002_007.ADD", "MESSAGES/0015.MSG"}) {
    expected.erase(garbage);
  }

  const testing::ToolRun run = RunTool({"--check-home=" + home.string(), "--repair"});
  // The four removals do not count against the home; the short advert and the two links still do.
  EXPECT_EQ(run.status, 1) << "what is not garbage is left for the sysop\n" << run.out << run.err;
  EXPECT_EQ(Snapshot(home), expected);
  const std::string removed = "removed " + home.string();
  // Ages are given in whole hours, rounded down, so the moments that pass between planting and
  // checking do not change the figure.
  EXPECT_THAT(run.out, HasSubstr(removed + "/ADDS/.hgp-10-0-1.tmp (a temporary 2 hours old"));
  EXPECT_THAT(run.out, HasSubstr(removed + "/MESSAGES/.hgp-10-1-1.tmp (a temporary 30 hours old"));
  EXPECT_THAT(run.out, HasSubstr(removed + "/ADDS/_002_007.ADD (empty, no advert"));
  EXPECT_THAT(run.out, HasSubstr(removed + "/MESSAGES/0015.MSG (empty, no message"));
  EXPECT_THAT(run.out,
              HasSubstr(home.string() + "/ADDS/.hgp-11-0-1.tmp: a record being saved now"));
  // Exactly three findings, in whatever order. The temporary being saved is mentioned in the
  // report but is a note, so Findings() leaves it out.
  EXPECT_THAT(Findings(run.out),
              ::testing::UnorderedElementsAre(HasSubstr("_001_003.ADD: too short"),
                                              HasSubstr("_001_005.ADD: a symbolic link"),
                                              HasSubstr(".hgp-12-0-1.tmp: a symbolic link named "
                                                        "as a temporary")));

  // Once the rest is mended, a run finds the home sound.
  fs::remove(home / "ADDS/_001_003.ADD");
  fs::remove(home / "ADDS/_001_005.ADD");
  fs::remove(home / "ADDS/.hgp-12-0-1.tmp");
  // The fresh temporary and the sysop's notes are still in place, so a status of 0 also shows that
  // neither makes a home unsound.
  const testing::ToolRun again = RunTool({"--check-home=" + home.string(), "--repair"});
  EXPECT_EQ(again.status, 0) << again.out;
}

}  // namespace
}  // namespace hgp::tools
