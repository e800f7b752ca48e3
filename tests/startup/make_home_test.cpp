// --make-home: the configuration it writes against the set-up's, a second run that
// changes nothing, what it leaves alone, its refusals, and the real program making a
// home that a caller then uses.
#include "startup/make_home.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/text.hpp"
#include "startup/command_line.hpp"
#include "startup/door_config.hpp"
#include "startup/start_up.hpp"
#include "support/call/door_home.hpp"
#include "support/platform/memory_file_system.hpp"
#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/platform/test_host.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"
#include "support/startup/whole_call.hpp"

namespace hgp::startup {
namespace {

using ::testing::HasSubstr;
using testing::HostKind;
using ::testing::StartsWith;
using testing::TestHost;

// Runs MakeHome in-process against a memory host and a Linux one, then the same work through the
// built program. The in-process tests hand MakeHome a directory, a sysop name and this short list
// of files, then compare the result's made, left and error fields with what is on the host. The
// option tests feed ParseCommandLine directly, with a map in place of the environment. The program
// tests read exit status, stdout and stderr, and finish by playing a call in a home just made.
const std::vector<ShippedFile> kShipped = {
    {"HGP-EXEC.ANS", "<start-up>\r\n"},
    {"HGP-MENU.ANS", "<menu>\r\n"},
    {"HGPAREAS.CFG", "FOR SALE\r\n"},
};

// Joins the made paths in the order MakeHome reported them, one to a line, so a single comparison
// checks both the set and its order. A run that made nothing gives "".
std::string Made(const MakeHomeResult& result) {
  std::string lines;
  for (const MakeHomeStep& step : result.made) lines += step.path + "\n";
  return lines;
}

// What the first-run set-up writes to HGP-CONF.CFG when it is given these two answers.
std::string ConfigTheSetupWrites(const std::string& directory, const std::string& sysop) {
  // The configuration is removed first so that the call meets the first-run set-up. Each answer is
  // typed with its own "\r" once its prompt has been seen.
  testing::DoorHome home;
  home.Remove("HGP-CONF.CFG");
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = testing::CallerNamed("Jane Doe");
  testing::WholeCall call;
  call.AfterSeeing("(EG: C:\\RA\\HGPORT):").Caller(directory + "\r");
  call.AfterSeeing("This Door: ").Caller(sysop + "\r");
  call.RunCall(caller, files);
  return home.Contents("HGP-CONF.CFG");
}

// The expected bytes come from running the set-up itself, not from a literal, so a change to the
// format on one side alone fails here.
TEST(MakeHome, WritesTheConfigurationTheSetUpWritesForTheSameAnswers) {
  struct Case {
    std::string directory, sysop;
    std::string home;  // the host directory made
  };
  // Blanks around the directory and trailing separators of either kind are dropped, while the host
  // directory keeps the case it was typed in: "  /srv/bbs/New/ " makes /srv/bbs/New.
  const Case cases[] = {
      {"/srv/bbs/hgport", "Jo Sysop", "/srv/bbs/hgport"},
      {"  /srv/bbs/New/ ", " Mary  Jones ", "/srv/bbs/New"},
      {"/srv/bbs/hgport\\\\", "john smith", "/srv/bbs/hgport"},
      {"C:\\RA\\HGPORT", "x", "/RA/HGPORT"},  // drive C: is / when no --drive names it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::string expected = ConfigTheSetupWrites(c.directory, c.sysop);
    // Guards the comparison below: if the scripted set-up wrote nothing, an empty expected value
    // could match a missing result.
    ASSERT_THAT(expected, StartsWith(platform::UpperCase(HomeAnswer(c.directory)) + "\r\n"));

    // A fresh host for each case. The first and third cases make the same /srv/bbs/hgport, and on
    // a shared host the third would find JO SYSOP's configuration there and leave it.
    testing::MemoryFileSystem host;
    host.AddDirectory("/srv/start");
    platform::Files files(host, {}, "/srv/start");
    const MakeHomeResult result = MakeHome(files, {c.directory, c.sysop}, kShipped);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.home, c.home);
    EXPECT_EQ(host.Contents(c.home + "/HGP-CONF.CFG"), expected);
  }
}

TEST(MakeHome, ARelativeDirectoryIsStoredAsTheFullPathFromWhereItRuns) {
  testing::MemoryFileSystem host;
  host.AddDirectory("/srv/bbs");
  platform::Files files(host, {}, "/srv/bbs");
  // From /srv/bbs, "./doors/../hgport/" comes to /srv/bbs/hgport. No doors directory exists on
  // this host, so the ".." has to resolve without one.
  const MakeHomeResult result = MakeHome(files, {"./doors/../hgport/", "Jo Sysop"}, kShipped);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.home, "/srv/bbs/hgport");
  EXPECT_THAT(host.Contents("/srv/bbs/hgport/HGP-CONF.CFG"),
              StartsWith("/SRV/BBS/HGPORT\r\nJO SYSOP\r\n\r\n"));
}

// host_ must stay declared before files_: members are initialised in declaration order, and files_
// is built from host_'s file system and root.
class MakeHomeOnHost : public ::testing::TestWithParam<HostKind> {
 protected:
  MakeHomeOnHost() : host_(GetParam()), files_(host_.file_system(), {}, host_.root()) {}
  // Only names the path. Neither bbs nor hgport exists until a test or MakeHome makes it.
  std::string Home() const { return host_.HostPathOf("bbs/hgport"); }
  TestHost host_;
  platform::Files files_;
};

INSTANTIATE_TEST_SUITE_P(Hosts, MakeHomeOnHost,
                         ::testing::Values(HostKind::kLinux, HostKind::kMemory),
                         testing::HostKindName);

TEST_P(MakeHomeOnHost, MakesEverythingOnTheWayThenASecondRunChangesNothing) {
  const MakeHomeResult first = MakeHome(files_, {Home(), "Jo Sysop"}, kShipped);
  ASSERT_EQ(first.error, "");
  const std::string home = Home();
  // Eight entries: four directories, the three shipped files and the configuration. With the
  // configuration last, a run that stops earlier has not yet written one.
  EXPECT_EQ(Made(first), host_.HostPathOf("bbs") + "\n" + home + "\n" + home + "/MESSAGES\n" +
                             home + "/ADDS\n" + home + "/HGP-EXEC.ANS\n" + home +
                             "/HGP-MENU.ANS\n" + home + "/HGPAREAS.CFG\n" + home +
                             "/HGP-CONF.CFG\n")
      << "parents first, the configuration last";
  for (const ShippedFile& file : kShipped) {
    EXPECT_EQ(host_.Contents("bbs/hgport/" + file.name), file.bytes) << file.name;
  }

  // Replaces the shipped menu with other bytes, so the second run would show itself if it wrote
  // the file again.
  host_.AddFile("bbs/hgport/HGP-MENU.ANS", "<the sysop's own menu>\r\n");
  const MakeHomeResult second = MakeHome(files_, {Home(), "Someone Else"}, kShipped);
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(Made(second), "");
  // Seven entries: three directories, three shipped files and the configuration. That is one fewer
  // than the first run made, as it also listed the parent bbs.
  EXPECT_EQ(second.left.size(), 3u + kShipped.size() + 1u);
  // The note reports what the existing configuration holds, so it says JO SYSOP although this run
  // was given "Someone Else".
  EXPECT_EQ(second.left.back().note,
            "already there: home " + platform::UpperCase(home) + ", sysop JO SYSOP");
  EXPECT_EQ(host_.Contents("bbs/hgport/HGP-MENU.ANS"), "<the sysop's own menu>\r\n");
  EXPECT_THAT(host_.Contents("bbs/hgport/HGP-CONF.CFG"), HasSubstr("\r\nJO SYSOP\r\n"));
}

TEST_P(MakeHomeOnHost, FilesAlreadyThereInAnyCaseAreLeftAndEmptyOnesReplaced) {
  // The hosts tell case apart, so an upper-case copy could be made beside this file. MakeHome has
  // to match names without regard to case to see that the menu is already there.
  host_.AddFile("bbs/hgport/hgp-menu.ans", "<own menu>\r\n");
  host_.AddDirectory("bbs/hgport/Messages");
  // An empty file counts as absent: this one and the empty configuration below are filled in, not
  // left.
  host_.AddFile("bbs/hgport/HGP-EXEC.ANS", "");
  host_.AddFile("bbs/hgport/HGP-CONF.CFG", "");

  const MakeHomeResult result = MakeHome(files_, {Home(), "Jo Sysop"}, kShipped);
  ASSERT_EQ(result.error, "");

  EXPECT_EQ(host_.Contents("bbs/hgport/hgp-menu.ans"), "<own menu>\r\n");
  EXPECT_FALSE(host_.Exists("bbs/hgport/HGP-MENU.ANS")) << "no second menu beside the sysop's";
  EXPECT_FALSE(host_.Exists("bbs/hgport/MESSAGES"));
  EXPECT_EQ(host_.Contents("bbs/hgport/HGP-EXEC.ANS"), "<start-up>\r\n");
  EXPECT_THAT(host_.Contents("bbs/hgport/HGP-CONF.CFG"), StartsWith(platform::UpperCase(Home())));
  std::vector<std::string> left;
  for (const MakeHomeStep& step : result.left) left.push_back(step.path);
  // The left list gives names as they stand on the host, not in the upper case MakeHome would have
  // used.
  EXPECT_THAT(left, ::testing::Contains(Home() + "/hgp-menu.ans"));
  EXPECT_THAT(left, ::testing::Contains(Home() + "/Messages"));
}

TEST_P(MakeHomeOnHost, RefusesWhatCannotBeAHomeAndWritesNoConfiguration) {
  host_.AddFile("bbs/plain-file", "x");
  struct Case {
    std::string directory, sysop, error;
  };
  // A sysop name of blanks counts as none. A newline in the directory would split the
  // configuration's first line in two. The last error names plain-file, the part of the path that
  // blocks, not the whole path asked for.
  const Case cases[] = {
      {Home(), "   ", "--make-home needs --sysop=NAME"},
      {"/", "Jo Sysop", "--make-home=/ cannot be the door's home"},
      {Home() + "\n", "Jo Sysop", "control characters"},
      {host_.HostPathOf("bbs/plain-file/hgport"), "Jo Sysop",
       host_.HostPathOf("bbs/plain-file") + " is in the way: it is a file, not a directory"},
  };
  for (const Case& c : cases) {
    const MakeHomeResult result = MakeHome(files_, {c.directory, c.sysop}, kShipped);
    EXPECT_THAT(result.error, HasSubstr(c.error)) << c.directory;
  }
  EXPECT_FALSE(host_.Exists("bbs/hgport"));
}

// A home whose configuration names another directory, as a call would read it (through
// the drive letters): an error naming both and how to mend it, and nothing made.
TEST_P(MakeHomeOnHost, AConfigurationNamingAnotherHomeIsAnErrorAndNothingIsMade) {
  host_.AddFile("bbs/other/HGP-CONF.CFG", "ANOTHER\r\nSOMEONE\r\n");
  const std::string other = host_.HostPathOf("bbs/other");
  const std::string drive_home = "H:\\HGPORT";  // H: is bbs, below
  struct Case {
    std::string line1;
    platform::DriveMap drives;
    std::string error;  // empty: the configuration names this home
  };
  // The same line can pass or fail by the drive map: H:\HGPORT is an error with no H:, and names
  // this home once H: is bbs. "HGPORT" is looked for inside the home, where there is none, while
  // "." is the home itself. The upper-case path of bbs/other still finds the lower-case directory.
  const Case cases[] = {
      {"/SRV/OTHER", {}, "would end on Error Code 76 ("},
      {platform::UpperCase(other), {}, "would use " + other + " instead"},
      {"", {}, "would use / instead"},
      {drive_home, {}, "would end on Error Code 76"},
      {platform::UpperCase(Home()) + " ", {}, "would end on Error Code 76"},
      {"HGPORT", {}, "would end on Error Code 76"},  // from the home, as a call reads it
      // Those that name it come last: they make the home.
      {".", {}, ""},
      {drive_home, {{'H', host_.HostPathOf("bbs")}}, ""},
      {platform::UpperCase(Home()), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    const std::string config = c.line1 + "\r\nJO SYSOP\r\n";
    host_.AddFile("bbs/hgport/HGP-CONF.CFG", config);
    platform::Files files(host_.file_system(), c.drives, host_.root());
    const MakeHomeResult result = MakeHome(files, {Home(), "Jo Sysop"}, kShipped);
    // Holds for both outcomes: a configuration with content is never rewritten, whether it names
    // this home or another.
    EXPECT_EQ(host_.Contents("bbs/hgport/HGP-CONF.CFG"), config);
    if (c.error.empty()) {
      EXPECT_EQ(result.error, "");
      continue;
    }
    // The first line is quoted as it was read, so the case with a trailing space shows that space
    // inside the quotes.
    EXPECT_THAT(result.error, StartsWith(Home() + "/HGP-CONF.CFG names the home \"" + c.line1 +
                                         "\", not " + Home() + ": "));
    EXPECT_THAT(result.error, HasSubstr(c.error));
    EXPECT_THAT(result.error,
                HasSubstr("Correct its first line to " + platform::UpperCase(Home())));
    EXPECT_THAT(Made(result), "") << "nothing made";
    EXPECT_FALSE(host_.Exists("bbs/hgport/ADDS"));
    EXPECT_FALSE(host_.Exists("bbs/hgport/HGP-MENU.ANS"));
  }
}

TEST_P(MakeHomeOnHost, AReadOnlyParentIsAnErrorNamingTheDirectory) {
  if (!host_.OrdinaryUserCanReachTree()) GTEST_SKIP() << "no ordinary user can reach the tree";
  host_.AddDirectory("locked");
  host_.MakeReadOnly("locked");
  const std::string home = host_.HostPathOf("locked/hgport");
  // Run as an ordinary user because root is not stopped by a read-only directory. The outcome
  // comes back as a number: 0 is right, 1 a different error text, 2 something reported as made.
  const int answer = host_.RunAsOrdinaryUser([&] {
    const MakeHomeResult result = MakeHome(files_, {home, "Jo Sysop"}, kShipped);
    if (result.error != "cannot make the directory " + home + ": Permission denied") return 1;
    return result.made.empty() ? 0 : 2;
  });
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(host_.Exists("locked/hgport"));
}

TEST(MakeHomeOptions, ReadWithTheirVariablesAndRefusedOutOfPlace) {
  const auto parse = [](std::vector<std::string> arguments,
                        std::map<std::string, std::string> variables = {}) {
    // Variables are looked up in the map, never in the real environment, and one that is not there
    // gives nullopt. The map is captured by value, so the lookup holds its own copy.
    return ParseCommandLine(arguments, [variables](std::string_view name) {
      const auto found = variables.find(std::string(name));
      return found == variables.end() ? std::nullopt : std::optional(found->second);
    });
  };
  // Both sources name a sysop here, and the option wins over HGP_SYSOP.
  const auto flags = std::get<CommandLine>(
      parse({"--make-home=/srv/h", "--sysop=Jo Sysop"}, {{"HGP_SYSOP", "Env Name"}}));
  EXPECT_EQ(flags.make_home, "/srv/h");
  EXPECT_EQ(flags.sysop, "Jo Sysop");
  const auto variables =
      std::get<CommandLine>(parse({}, {{"HGP_MAKE_HOME", "/srv/e"}, {"HGP_SYSOP", "Env Name"}}));
  EXPECT_EQ(variables.make_home, "/srv/e");
  EXPECT_EQ(variables.sysop, "Env Name");
  EXPECT_FALSE(std::get<CommandLine>(parse({}, {{"HGP_SYSOP", "Env Name"}})).make_home)
      << "HGP_SYSOP alone leaves a call a call";

  struct Bad {
    std::vector<std::string> arguments;
    std::string message;
    bool sysop_command;
  };
  // sysop_command is true where --make-home is among the arguments, even when the error is about
  // another option such as --bogus. It is false for --sysop alone with a drop file.
  const Bad bad[] = {
      {{"--make-home="}, "--make-home needs a directory", true},
      {{"--make-home=/srv/h", "--sysop=x", "DOOR.SYS"},
       "--make-home takes no drop file (DOOR.SYS)",
       true},
      {{"--make-home=/srv/h", "--bogus"}, "unknown option --bogus (see --help)", true},
      {{"--sysop=Jo", "DOOR.SYS"}, "--sysop goes with --make-home", false},
  };
  for (const Bad& b : bad) {
    const auto result = parse(b.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << b.message;
    EXPECT_EQ(std::get<CommandLineError>(result).message, b.message);
    EXPECT_EQ(std::get<CommandLineError>(result).sysop_command, b.sysop_command) << b.message;
  }
}

// The real program, run as a sysop would from a shell.
struct ProgramRun {
  int status;
  std::string out, err;
};

// The arguments go to the shell as they are, so callers quote values with blanks, as in
// --sysop='Jo Sysop'. Stderr goes to a file to keep it apart from stdout, and the shell adds the
// exit status as a last line.
ProgramRun Program(const testing::TempDirectory& temp, const std::string& arguments) {
  const std::string err = (temp.path() / "stderr").string();
  std::string out = testing::RunCommand(std::string(HGP_PROGRAM) + " " + arguments + " 2>" + err +
                                        "; echo \"exit $?\"");
  // Searched from the end, so "exit " in the program's own output is not taken for the status.
  // "made x\nexit 0\n" is found at 7, which leaves "made x\n" as the output and 0 as the status.
  // If it is not found, status stays -1.
  const size_t status_at = out.rfind("exit ");
  ProgramRun run{-1, out.substr(0, status_at), testing::ReadFileBytes(err)};
  if (status_at != std::string::npos) run.status = std::stoi(out.substr(status_at + 5));
  return run;
}

TEST(MakeHomeProgram, MakesAHomeACallerThenUsesInSysopMode) {
  testing::TempDirectory temp;
  const std::string home = (temp.path() / "srv/bbs/hgport").string();
  const ProgramRun made = Program(temp, "--make-home=" + home + " --sysop='Jo Sysop'");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_THAT(made.out, HasSubstr("made " + home + "/HGP-MENU.ANS\n"));
  EXPECT_THAT(made.out, HasSubstr("made " + home + "/HGPAREAS.CFG\n"));
  // The installed program carries the sample file byte for byte.
  EXPECT_EQ(testing::ReadFileBytes(home + "/HGPAREAS.CFG"),
            testing::ReadFileBytes(std::string(HGP_SOURCE_DIR) + "/samples/HGPAREAS.CFG"));

  const ProgramRun again = Program(temp, "--make-home=" + home + " --sysop='Jo Sysop'");
  EXPECT_EQ(again.status, 0);
  EXPECT_THAT(again.out, HasSubstr("Nothing changed: " + home + " is a home for the door"));
  EXPECT_THAT(again.out, ::testing::Not(HasSubstr("made ")));

  // The drop file an ENiGMA board wrote, for the sysop.
  temp.Write("node1/DOOR.SYS", testing::WithCallerName(testing::CorpusDoorSys(), "JO SYSOP"));
  // The caller in this drop file is JO SYSOP, the name just configured, which is what the SysOp
  // Mode line further down depends on.
  testing::DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home, (temp.path() / "node1/DOOR.SYS").string()};
  testing::DoorProcess door = testing::DoorProcess::Start(start);
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ")) << door.received();
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("Note: Haggleport Is Operating In SysOp Mode.")) << door.received();
  door.Send("q");
  ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received();
  door.Send("\r");
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_THAT(door.received(), ::testing::Not(HasSubstr("Path To Haggleport")));
}

TEST(MakeHomeProgram, BadInputIsOneLineOnStderrAndExitStatusOne) {
  testing::TempDirectory temp;
  temp.Write("plain-file", "x");
  temp.Write("elsewhere/HGP-CONF.CFG", "/SRV/OTHER\r\nJO SYSOP\r\n");
  // In order: a file in the way, an empty sysop name, none at all, an unknown option, and a
  // configuration that names another home.
  const std::string cases[] = {
      "--make-home=" + temp.str() + "/plain-file/hgport --sysop=Jo",
      "--make-home=" + temp.str() + "/hgport --sysop=",
      "--make-home=" + temp.str() + "/hgport",
      "--make-home=" + temp.str() + "/hgport --sysop=Jo --no-such-option",
      "--make-home=" + temp.str() + "/elsewhere --sysop=Jo",
  };
  for (const std::string& arguments : cases) {
    const ProgramRun run = Program(temp, arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_THAT(run.err, StartsWith("haggleport: ")) << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Three of the cases aimed at this directory, and none of them may leave it behind.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "hgport"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "elsewhere/ADDS"));
}

}  // namespace
}  // namespace hgp::startup
