// Whole calls from the kit's start to the menu: the first-run set-up, the configuration,
// the optional start-up screen, and the calls that end on the fatal-error screen.
#include "startup/start_up.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call/door_call.hpp"
#include "support/call/door_home.hpp"
#include "support/startup/whole_call.hpp"

namespace hgp::startup {
namespace {

using call::CallerRecord;
using doorkit::ExitReason;
using testing::CallerNamed;
using testing::DoorHome;
using ::testing::HasSubstr;
using testing::kExecPicture;
using testing::kMenuPicture;
using ::testing::Not;
using testing::WholeCall;

// The opening of a 79-wide input field as the door sends it: bold yellow on blue, 79 blanks to
// paint the bar, then the cursor moved back 79 columns so that typing starts at its left edge. It
// serves both as expected output and, in SetupAnswers, as the cue for typing.
const std::string kField79 = "\x1b[1m\x1b[33m\x1b[44m" + std::string(79, ' ') + "\x1b[79D";
// What follows the typed text once Enter is taken: the colours go back to plain white before the
// new line, so the blue bar does not run on.
const std::string kFieldEnd = "\x1b[0m\x1b[37m\r\n";
const std::string kGoodbye =
    "\r\n Haggleport Version 1.41.\r\n\r\n Please Wait While The BBS Reloads...\r\n";

// The search resumes one character after a hit, not after its end, so overlapping matches count
// too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What follows the first `marker` in `text`; empty when it is not there.
std::string From(const std::string& text, std::string_view marker) {
  // The marker itself stays at the front of the result, so a caller can compare the text from the
  // marker onwards, and an empty result can only mean that the marker was missing.
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at);
}

// The first-run set-up in a whole call of `caller_name` on `home`: the sysop answers
// `path` for the door's home and "john smith" for the sysop's name. The reason the call
// ended; `call` holds what it sent.
ExitReason RunSetUp(WholeCall& call, DoorHome& home, std::string_view caller_name,
                    std::string_view path) {
  // The files and the caller live for this one call and are dropped on return; what a later call
  // can find is what was written into `home`.
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed(caller_name);
  // Both answers are scripted before RunCall, which plays the whole call through. The two cues are
  // the ends of the two questions, so the path cannot be typed into the name field.
  call.AfterSeeing("(EG: C:\\RA\\HGPORT):").Caller(std::string(path) + "\r");
  call.AfterSeeing("This Door: ").Caller("john smith\r");
  return call.RunCall(caller, files);
}

// Compares the whole transcript from the missing set-up picture to the last colour reset, so an
// extra prompt, clear or blank line anywhere in the set-up fails here.
TEST(FirstRunSetup, AsksBothQuestionsWritesTheConfigurationAndLeaves) {
  DoorHome home;
  home.Remove("HGP-CONF.CFG");
  WholeCall call;
  // The path is typed in lower case with a trailing slash; the checks below expect it echoed
  // exactly so, but stored as /SRV/BBS/HGPORT.
  EXPECT_EQ(RunSetUp(call, home, "Jane Doe", "/srv/bbs/hgport/"), ExitReason::kNormal);

  // No set-up screen at the root of the drive; the dialogue then runs as the sysop reads it.
  EXPECT_EQ(From(call.sent(), "File Not Found: "),
            "File Not Found: \\HGP-CONF.ANS\r\n"
            "Path To Haggleport 1.41. \x1b[1m\x1b[32m(EG: C:\\RA\\HGPORT):\r\n"
            "\x1b[0m\x1b[37m" +
                kField79 + "/srv/bbs/hgport/" + kFieldEnd +
                "\r\nSysOp's Name As If Logged Into This Door: \r\n" + kField79 + "john smith" +
                kFieldEnd +
                "\r\nMaking Sub-Directories: Messages & Adverts\r\n"
                // The exit screen: no HGP-EXIT.ANS at the root either, so nothing is asked.
                "\x1b[0m\x1b[2J\x1b[H\x1b[0m\x1b[2J\x1b[H" +
                kGoodbye + "\x1b[0m");
  // The two answers come first, then a blank line, then three lines describing them. The
  // comparison is exact, so the order of the lines is part of what is checked.
  EXPECT_EQ(home.Contents("HGP-CONF.CFG"),
            "/SRV/BBS/HGPORT\r\nJOHN SMITH\r\n\r\n"
            "Line 1: Path To Haggleport Version 1.41\r\n"
            "Line 2: SysOp's Full Name For Password Override\r\n"
            "Line 3: [Blank]\r\n");
  EXPECT_EQ(home.host().KindOf("/srv/bbs/hgport/MESSAGES"), platform::EntryKind::kDirectory);
  EXPECT_EQ(home.host().KindOf("/srv/bbs/hgport/ADDS"), platform::EntryKind::kDirectory);
  EXPECT_FALSE(home.Has("HGPUSERS.INF")) << "the set-up call registers nobody";
}

struct SetupCase {
  const char* name;
  // Where the door is started and where HGP-CONF.CFG is then expected, which need not be the home
  // the sysop types.
  std::string start_directory;
  std::vector<std::string> answers;  // each typed after the door asks
  std::string door_path;             // line 1 of HGP-CONF.CFG
  std::string sysop_name;            // line 2
  std::vector<std::string> made;     // directories that must exist afterwards, as typed
  // Goes up by one for each blank directory answer: "\r" and "   \r" before a real path make 3.
  int questions;                     // times the directory question was asked
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SetupCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SetupCase& c, std::ostream* os) {
  *os << c.name;
}

class SetupAnswers : public ::testing::TestWithParam<SetupCase> {};

// Runs one set-up per case and checks three results: how often the directory was asked for, the
// exact file written in the start directory, and the directories made.
TEST_P(SetupAnswers, StoreWhatTheSysopMeant) {
  const SetupCase& c = GetParam();
  DoorHome home;
  // The start directory has to exist on the host before the files are opened in it; it is separate
  // from the home that the answers name.
  home.host().AddDirectory("/srv/bbs/start");
  home.Remove("HGP-CONF.CFG");
  platform::Files files = home.FilesIn(c.start_directory);
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  // Both questions draw the same 79-wide field, so one cue serves for the path, the name and a
  // repeated directory question alike.
  for (const std::string& answer : c.answers) call.AfterSeeing(kField79).Caller(answer);

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);

  EXPECT_EQ(Count(call.sent(), "Path To Haggleport 1.41. "), static_cast<size_t>(c.questions));
  // Compared in full rather than by its first lines, so that a line smuggled in through an answer
  // would show up as a difference.
  EXPECT_EQ(home.host().Contents(c.start_directory + "/HGP-CONF.CFG"),
            c.door_path + "\r\n" + c.sysop_name +
                "\r\n\r\nLine 1: Path To Haggleport Version 1.41\r\n"
                "Line 2: SysOp's Full Name For Password Override\r\nLine 3: [Blank]\r\n");
  // An empty list checks nothing here; the cases that make no directories rely on the file
  // comparison above.
  for (const std::string& directory : c.made) {
    EXPECT_EQ(home.host().KindOf(directory), platform::EntryKind::kDirectory) << directory;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupAnswers,
    ::testing::Values(SetupCase{"ANewHomeIsMadeAsTyped",
                                "/srv/bbs/start",
                                {"  /srv/bbs/New\\ \r", " Mary  Jones \r"},
                                "/SRV/BBS/NEW",
                                "MARY  JONES",
                                {"/srv/bbs/New", "/srv/bbs/New/MESSAGES", "/srv/bbs/New/ADDS"},
                                1},
                      SetupCase{"AnEmptyDirectoryAnswerAsksAgain",
                                "/srv/bbs/start",
                                {"\r", "   \r", "/srv/bbs/again\r", "sysop\r"},
                                "/SRV/BBS/AGAIN",
                                "SYSOP",
                                {"/srv/bbs/again/MESSAGES"},
                                3},
                      SetupCase{"OnlyOneTrailingSlashGoes",
                                "/srv/bbs/start",
                                {"C:\\RA\\HGPORT\\\\\r", "x\r"},
                                "C:\\RA\\HGPORT\\",
                                "X",
                                {},
                                1},
                      // Ctrl-J is kept by the editor; were it written, the line after it
                      // would be the sysop's name and whoever typed it the sysop.
                      SetupCase{"ALineFeedInAnAnswerAddsNoLineToTheFile",
                                "/srv/bbs/start",
                                {"/srv/bbs/hgport\nFORGED SYSOP\r", "jane\ndoe\r"},
                                "/SRV/BBS/HGPORTFORGED SYSOP",
                                "JANEDOE",
                                {"/srv/bbs/hgportFORGED SYSOP/ADDS"},
                                1},
                      SetupCase{"AMissingParentMakesNothingButTheFileIsWritten",
                                "/srv/bbs/start",
                                {"/srv/nowhere/home\r", "x\r"},
                                "/SRV/NOWHERE/HOME",
                                "X",
                                {},
                                1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Two calls share one home: the first stores the path as /SRV/BBS/HGPORT, and the second has to
// reach the lower-case directory from it.
TEST(FirstRunSetup, TheNextCallFindsTheUpperCasedHomeAndReachesTheMenu) {
  DoorHome home;
  home.Remove("HGP-CONF.CFG");
  {
    // The set-up has its own WholeCall in its own block, so the later checks on sent text see the
    // second call alone. ASSERT is used because the second call is pointless without the
    // configuration.
    WholeCall setup;
    ASSERT_EQ(RunSetUp(setup, home, "John Smith", "/srv/bbs/hgport"), ExitReason::kNormal);
  }
  platform::Files files = home.FilesIn();
  call::CallerRecord sysop = CallerNamed("John Smith");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(sysop, files), ExitReason::kNormal);
  EXPECT_THAT(call.sent(), HasSubstr(kMenuPicture));
  EXPECT_THAT(call.sent(), HasSubstr("Note: Haggleport Is Operating In SysOp Mode."));
  // John Smith has called twice by now, yet there is a single entry, a name line and a number
  // line, because the set-up call adds none. The name keeps the caller's case, unlike the
  // configuration.
  EXPECT_EQ(home.Contents("HGPUSERS.INF"), "John Smith\r\n1\r\n");
  EXPECT_EQ(files.CurrentDirectory(), "/srv/bbs/hgport") << "the menu entered the real home";
}

// A configuration of no bytes counts as none at all and leads to the set-up, whereas one that
// stops after its first line is a fatal error, as the FatalCalls cases show.
TEST(FirstRunSetup, AnEmptyConfigurationIsDeletedAndTheSetupRunsAgain) {
  DoorHome home;
  home.Add("HGP-CONF.CFG", "");
  WholeCall call;
  EXPECT_EQ(RunSetUp(call, home, "Jane Doe", "/srv/bbs/hgport"), ExitReason::kNormal);
  EXPECT_THAT(home.Contents("HGP-CONF.CFG"), ::testing::StartsWith("/SRV/BBS/HGPORT\r\n"));
}

// The sysop is recognised by name, case aside; the blanks inside count.
struct SysopCase {
  const char* caller_name;
  bool sysop;
};

class SysopMode : public ::testing::TestWithParam<SysopCase> {};

// The same answer is checked twice, in the caller's record and on the screen, so the flag and the
// note cannot drift apart.
TEST_P(SysopMode, FollowsTheNameInTheConfiguration) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed(GetParam().caller_name);
  // Set to the very name the configuration holds, so that comparing the wrong field would turn
  // Jane Doe into the sysop and fail her case.
  caller.SecurityLevel = "JOHN SMITH";  // the security level never makes a sysop
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // RunCall takes the record and the call sets the flag in it, so it can be read only after the
  // call has ended.
  EXPECT_EQ(caller.SysopMode, GetParam().sysop);
  EXPECT_EQ(call.sent().find("\x1b[20;1HNote: Haggleport Is Operating In SysOp Mode.") !=
                std::string::npos,
            GetParam().sysop);
}

INSTANTIATE_TEST_SUITE_P(Names, SysopMode,
                         ::testing::Values(SysopCase{"John Smith", true},
                                           SysopCase{"JOHN SMITH", true},
                                           SysopCase{"John  Smith", false},
                                           SysopCase{"Jane Doe", false}));

TEST(StartUpScreen, WhenPresentIsShownAndWaitsForEnterInAnInvisibleField) {
  DoorHome home;
  home.Add("HGP-EXEC.ANS", kExecPicture);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  // Three letters go into a field one wide, so only the x is echoed; the half minute of idling
  // then shows that a full field does not end the wait, only Enter does.
  call.AfterSeeing("Enter: ").Caller("xyz").Idle(30).Caller("\r");
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // Colour 0 on 0 for a field of one: what is typed is drawn black on black.
  EXPECT_THAT(call.sent(),
              HasSubstr(std::string(kExecPicture) + "Enter: \x1b[30m \x1b[1Dx\x1b[37m\r\n"));
  // Thirty idle seconds at 18 ticks a second make 540 ticks, the least that must have passed
  // before the menu is drawn.
  EXPECT_GE(call.WaitedTicksWhenSent("<menu picture>"), 30 * 18)
      << "the menu waited for the caller's Enter";
}

TEST(StartUpScreen, WhenAbsentTheScreenIsClearedAndNothingIsAsked) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // The mail prompt spells it "[ENTER] To Continue: ", which does not contain "Enter: ", so it
  // cannot upset this check.
  EXPECT_THAT(call.sent(), Not(HasSubstr("Enter: ")));
  // The start-up's clear, then the mail scan's own clear and its line.
  EXPECT_THAT(
      call.sent(),
      HasSubstr(
          "\x1b[0m\x1b[2J\x1b[H\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait..."));
}

// Calls that go wrong after the kit has started end on the fatal-error screen.
struct FatalCase {
  const char* name;
  std::string config;    // HGP-CONF.CFG
  std::string registry;  // HGPUSERS.INF; not there when empty
  int error_number;
  std::string reason;  // what the sysop is told after the number: the file and the fault
};

void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << c.name;
}

class FatalCalls : public ::testing::TestWithParam<FatalCase> {};

// A fatal error still ends the call in the normal way after Enter: the caller sees a number, while
// the sysop is told the number with the file and the fault.
TEST_P(FatalCalls, ShowTheErrorNumberAndEndOnEnterOnly) {
  const FatalCase& c = GetParam();
  DoorHome home;
  home.Add("HGP-CONF.CFG", c.config);
  // With an empty `registry` no file is added, which is different from adding an empty one.
  if (!c.registry.empty()) home.Add("HGPUSERS.INF", c.registry);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  // Other keys do nothing: the field has no room, so only Enter ends the wait.
  call.AfterSeeing("Press Enter To Continue: ").Caller("ab ").Idle(60).Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // Proves that the last Enter was really used; a call that ended earlier would leave part of the
  // script unplayed.
  EXPECT_TRUE(call.script_done());
  EXPECT_GE(call.ElapsedSeconds(), 59.0) << "the call ended before Enter";
  // Cuts away what was sent before the error text, so the checks below apply to the fatal-error
  // screen alone.
  const std::string screen = From(call.sent(), "There has been");
  ASSERT_FALSE(screen.empty()) << call.sent();
  EXPECT_THAT(screen,
              ::testing::StartsWith(
                  "There has been a fatal error - error unknown. report to programmer\r\n"));
  EXPECT_THAT(screen, HasSubstr("\r\n\r\nError Code: " + std::to_string(c.error_number) +
                                "\r\n\r\nPress Enter To Continue: "));
  EXPECT_THAT(screen, Not(HasSubstr("ab"))) << "nothing typed is echoed";
  EXPECT_THAT(call.sent(), Not(HasSubstr("<menu picture>")));
  // Stops at the opening bracket: the wording of the error inside the brackets is left open, and
  // the check after it picks up again at the closing one.
  const std::string told = "fatal error " + std::to_string(c.error_number) + " (";
  // Exactly one report is expected, and the ASSERT also guards the indexing of the first element
  // below.
  ASSERT_EQ(call.told_sysop().size(), 1u);
  EXPECT_THAT(call.told_sysop()[0], ::testing::StartsWith(told));
  EXPECT_THAT(call.told_sysop()[0], HasSubstr(") in the call of Jane Doe: " + c.reason));
  EXPECT_THAT(call.sent(), Not(HasSubstr(c.reason))) << "the reason is for the sysop only";
}

// Error 62 is a file ending too soon: the configuration lacks its second line, and the registry's
// third line is a name with no number after it. Error 76 is a home that is not there; /SRV/BBS is
// matched to the real /srv/bbs, but GONE has no match and keeps its case in the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalCalls,
    ::testing::Values(FatalCase{"AOneLineConfiguration", "/SRV/BBS/HGPORT\r\n", "", 62,
                                "/srv/bbs/hgport/HGP-CONF.CFG: input past end of file, after "
                                "line 1"},
                      FatalCase{"ADoorPathThatDoesNotExist", "/SRV/BBS/GONE\r\nJOHN SMITH\r\n", "",
                                76, "/srv/bbs/GONE/HGP-EXEC.ANS: no such directory"},
                      FatalCase{"ARegistryEndingAfterAName", "/SRV/BBS/HGPORT\r\nJOHN SMITH\r\n",
                                "Jane Roe\r\n1\r\nJoe Bloggs\r\n", 62,
                                "/srv/bbs/hgport/HGPUSERS.INF: input past end of file, after "
                                "line 3"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace hgp::startup

namespace hgp::startup {
namespace {

using call::CallerRecord;
using hgp::testing::CallerNamed;
using hgp::testing::DoorHome;
using hgp::testing::WholeCall;

// The home's files, except that reading the registry fails in a way the door has no
// name for.
class RegistryReadFails final : public platform::FileSystem {
 public:
  // Keeps a reference and does not own the file system, so `real` must outlive this object.
  explicit RegistryReadFails(platform::FileSystem& real) : real_(real) {}
  int Stat(const std::string& path, platform::EntryInfo& info) override {
    return real_.Stat(path, info);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    return real_.ListDirectory(path, names);
  }
  int ReadFile(const std::string& path, std::string& contents, size_t limit) override {
    // The match is on the end of the path, so it holds whatever directory the registry is in. It
    // throws instead of returning an error number, since a returned number would be a failure the
    // door can name.
    if (path.ends_with("HGPUSERS.INF")) throw std::runtime_error("a failure of no known kind");
    return real_.ReadFile(path, contents, limit);
  }
  int Open(const std::string& path, platform::WriteMode mode,
           std::unique_ptr<platform::FileHandle>& handle) override {
    return real_.Open(path, mode, handle);
  }
  int CreateTemporary(const std::string& directory, std::string& path,
                      std::unique_ptr<platform::FileHandle>& handle) override {
    return real_.CreateTemporary(directory, path, handle);
  }
  int Link(const std::string& existing, const std::string& new_path) override {
    return real_.Link(existing, new_path);
  }
  int ReadEntry(const std::string& path, std::string& contents, size_t limit) override {
    return real_.ReadEntry(path, contents, limit);
  }
  int Remove(const std::string& path) override { return real_.Remove(path); }
  int RenameAside(const std::string& path, std::string& private_path) override {
    return real_.RenameAside(path, private_path);
  }
  int MakeDirectory(const std::string& path) override { return real_.MakeDirectory(path); }
  int CheckDirectory(const std::string& path) override { return real_.CheckDirectory(path); }

 private:
  platform::FileSystem& real_;
};

// Covers an exception that carries no error number of its own: it must still lead to the error
// screen and a normal end, not escape from the call.
TEST(FatalCalls, AFailureOfNoKnownKindStillEndsOnTheFatalErrorScreen) {
  DoorHome home;
  // The registry really exists, and Stat is passed through, so the door finds the file and fails
  // only on reading it.
  home.Add("HGPUSERS.INF", "Jane Roe\r\n1\r\n");
  // Declared after `home` and before `files`, so that it is destroyed before the file system it
  // refers to and after the object built on it.
  RegistryReadFails host(home.host());
  platform::Files files(host, {}, std::string(DoorHome::kHome));
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press Enter To Continue: ").Caller("\r");
  EXPECT_EQ(call.RunCall(caller, files), doorkit::ExitReason::kNormal);
  // Such a failure is shown as error 5; the line end in the match keeps a longer number that
  // starts with 5 from passing.
  EXPECT_THAT(call.sent(), ::testing::HasSubstr("Error Code: 5\r\n"));
}

}  // namespace
}  // namespace hgp::startup
