// The caller registry and the lock-out list as calls meet them: the number a caller
// gets, what HGPUSERS.INF holds afterwards, who is turned away; and several nodes
// registering at the same moment on one real home directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/files/linux_file_system.hpp"
#include "startup/caller_registry.hpp"
#include "support/call/door_home.hpp"
#include "support/platform/child_process.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/startup/whole_call.hpp"

namespace hgp::startup {
namespace {

using doorkit::ExitReason;
using testing::CallerNamed;
using testing::DoorHome;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::WholeCall;

// A call that reaches the menu and quits there; what the caller saw.
struct Visit {
  ExitReason reason;
  // Holds everything sent up to the goodbye, because it is copied once the call has ended.
  std::string sent;
  // Taken from the caller record after the call, so it is the padded form the door itself goes on
  // to use, such as 012, and not the digits in the file.
  std::string number;
};

// The whole script is laid down before RunCall, which then plays it: Enter leaves the mail scan
// that comes before the menu, and q is typed when the menu's closing 1.41. has gone out. The home
// keeps what the call wrote, so a test can look at the registry afterwards or send a second caller
// to the same home.
Visit CallToTheMenu(DoorHome& home, std::string_view name) {
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed(name);
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");
  const ExitReason reason = call.RunCall(caller, files);
  return {reason, call.sent(), caller.CallerNumber};
}

struct RegistryCase {
  const char* name;
  std::string registry;  // before the call; no file when empty
  std::string caller;
  // Padded to three digits, while the registry below holds the bare number: a first caller is 001
  // here and 1 in the file.
  std::string number;      // CallerNumber afterwards
  std::string afterwards;  // the registry after the call
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RegistryCase. With it a failure names the case instead of dumping the struct.
void PrintTo(const RegistryCase& c, std::ostream* os) {
  *os << c.name;
}

// The instantiation below runs under the suite name Cases/Registry, so it does not clash with the
// plain tests of the suite Registry further down.
class Registry : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(Registry, GivesTheCallerTheirNumber) {
  const RegistryCase& c = GetParam();
  DoorHome home;
  // With an empty registry nothing is added, so that case also covers making the file: it must
  // come out as Jane Doe's pair, numbered 1.
  if (!c.registry.empty()) home.Add("HGPUSERS.INF", c.registry);
  const Visit visit = CallToTheMenu(home, c.caller);
  EXPECT_EQ(visit.reason, ExitReason::kNormal);
  EXPECT_THAT(visit.sent, HasSubstr("<menu picture>"));
  EXPECT_EQ(visit.number, c.number);
  // Compared byte for byte. For a known caller this shows that nothing was rewritten, not even the
  // blanks around a number; for a new one, that the old pairs stay as they were in front of the
  // added pair.
  EXPECT_EQ(home.Contents("HGPUSERS.INF"), c.afterwards);
}

// Twelve pairs with Jane Doe as the last. She must be found and keep 12, where a caller taken for
// a new one would get 13 and a second pair.
const std::string kTwelve = [] {
  std::string pairs;
  for (int number = 1; number <= 12; ++number) {
    pairs += (number == 12 ? std::string("Jane Doe") : "Caller " + std::to_string(number)) +
             "\r\n" + std::to_string(number) + "\r\n";
  }
  return pairs;
}();

// A new number is one more than the last pair's, not one more than the highest: after 41 and then
// 7 the next caller is 8. A caller who is found gets in whatever the last number is, even 32767,
// since no new number is needed. The lambda at the end turns the case names into test names, so
// they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Registry,
    ::testing::Values(
        RegistryCase{"TheFirstCallerEver", "", "Jane Doe", "001", "Jane Doe\r\n1\r\n"},
        RegistryCase{"AKnownCallerKeepsTheirNumber", kTwelve, "Jane Doe", "012", kTwelve},
        RegistryCase{"ANewCallerFollowsTheLastPair", "Ann\r\n41\r\nBob\r\n7\r\n", "Jane Doe", "008",
                     "Ann\r\n41\r\nBob\r\n7\r\nJane Doe\r\n8\r\n"},
        RegistryCase{"BlanksAroundANumberLineDoNotCount", "Ann\r\n 98 \r\n", "Jane Doe", "099",
                     "Ann\r\n 98 \r\nJane Doe\r\n99\r\n"},
        RegistryCase{"AFoundNumberIsTrimmedAndPadded", "Jane Doe\r\n 5\r\n", "Jane Doe", "005",
                     "Jane Doe\r\n 5\r\n"},
        RegistryCase{"NamesMatchWholeAndInTheirCase", "Jane Doe Jr\r\n1\r\nJANE DOE\r\n2\r\n",
                     "Jane Doe", "003", "Jane Doe Jr\r\n1\r\nJANE DOE\r\n2\r\nJane Doe\r\n3\r\n"},
        // The last number line counts by its leading digits; a line without any counts as 0.
        RegistryCase{"ANumberLineCountsByItsLeadingDigits", "Ann\r\n12abc\r\n", "Jane Doe", "013",
                     "Ann\r\n12abc\r\nJane Doe\r\n13\r\n"},
        RegistryCase{"ANumberLineWithoutDigitsCountsAsNone", "Ann\r\n-5\r\n", "Jane Doe", "001",
                     "Ann\r\n-5\r\nJane Doe\r\n1\r\n"},
        RegistryCase{"FourDigitsStayAsTheyAre", "Ann\r\n1041\r\n", "Jane Doe", "1042",
                     "Ann\r\n1041\r\nJane Doe\r\n1042\r\n"},
        RegistryCase{"ALastLineWithoutItsEndingIsEndedFirst", "Ann\r\n1\nBob\n2", "Jane Doe", "003",
                     "Ann\r\n1\nBob\n2\r\nJane Doe\r\n3\r\n"},
        RegistryCase{"AKnownCallerInAFullRegistryStillGetsIn", "Jane Doe\r\n1\r\nAnn\r\n32767\r\n",
                     "Jane Doe", "001", "Jane Doe\r\n1\r\nAnn\r\n32767\r\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Three digits is the least width, not a limit: 1042 passes through whole, and an empty number is
// filled up to 000.
TEST(Registry, PadsNumbersToThreeDigits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"7", "007"}, {"42", "042"}, {"142", "142"}, {"1042", "1042"}, {"", "000"}};
  for (const auto& [number, padded] : cases) EXPECT_EQ(PadCallerNumber(number), padded) << number;
}

// 32767 is the highest number given. With it on the last number line a new caller would need
// 32768, so nothing is written and the call goes to the exit screen without passing the menu.
TEST(Registry, WhenFullANewCallerIsToldAndLeavesByTheExitScreen) {
  DoorHome home;
  const std::string full = "Ann\r\n32766\r\nBob\r\n32767\r\n";
  home.Add("HGPUSERS.INF", full);
  home.Add("HGP-EXIT.ANS", testing::kExitPicture);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  // This answers the exit picture's own prompt. The mail scan's prompt spells ENTER in capitals
  // and does not match.
  call.AfterSeeing("Enter: ").Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  const std::string told = std::string(kRegistryFullText) + "\r\n";
  EXPECT_THAT(call.sent(), HasSubstr(told));
  EXPECT_LT(call.sent().find(told), call.sent().find("<exit picture>"));
  EXPECT_THAT(call.sent(), HasSubstr("Please Wait While The BBS Reloads..."));
  EXPECT_THAT(call.sent(), Not(HasSubstr("<menu picture>")));
  // Neither the file nor the caller's record may show a trace of the refusal: no pair is added and
  // the number stays empty.
  EXPECT_EQ(home.Contents("HGPUSERS.INF"), full);
  EXPECT_EQ(caller.CallerNumber, "");
  EXPECT_THAT(call.told_sysop(),
              ::testing::ElementsAre("HGPUSERS.INF is full (caller number 32767 is given): new "
                                     "caller Jane Doe was turned away"));
}

// A registry that may not be written, or a home where it may not be made: the caller
// sees only the number; the sysop is told which file, and the system's own words.
TEST(Registry, AFailureToOpenItEndsOnTheFatalErrorScreen) {
  // The two rounds fail at different points, one on writing a file that is there and one on making
  // a file that is not, yet caller and sysop must be told the same thing in both.
  for (const bool registry_there : {true, false}) {
    SCOPED_TRACE(registry_there ? "a read-only registry" : "a read-only home");
    DoorHome home;
    if (registry_there) {
      home.Add("HGPUSERS.INF", "Ann\r\n1\r\n");
      home.host().SetReadOnly(home.PathOf("HGPUSERS.INF"));
    } else {
      home.host().SetReadOnly(std::string(DoorHome::kHome));
    }
    platform::Files files = home.FilesIn();
    call::CallerRecord caller = CallerNamed("Jane Doe");
    WholeCall call;
    call.AfterSeeing("Press Enter To Continue: ").Caller("\r");

    // The fatal-error screen waits for Enter and then ends the call in order, so the reason is the
    // same as after an ordinary quit.
    EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
    EXPECT_THAT(call.sent(), HasSubstr("Error Code: 70\r\n"));
    // The path is for the sysop's line alone; what the caller is sent must not hold the file's
    // name.
    EXPECT_THAT(call.sent(), Not(HasSubstr("HGPUSERS.INF")));
    EXPECT_THAT(call.told_sysop(),
                ::testing::ElementsAre("fatal error 70 (permission denied) in the call of Jane "
                                       "Doe: /srv/bbs/hgport/HGPUSERS.INF: Permission denied"));
    if (registry_there) {
      EXPECT_EQ(home.Contents("HGPUSERS.INF"), "Ann\r\n1\r\n");
    }
  }
}

// A disk that fills, or fails, while a new caller's pair is written: the call ends on
// the fatal-error screen with the disk's number and the registry keeps its whole
// pairs, so the next caller is numbered as if nothing had happened.
TEST(Registry, APairTheDiskCannotTakeIsTakenBackWhole) {
  // With the last ending missing, a new caller's bytes start with CR LF. That ending belongs to
  // what must be taken back, so the file has to end in a bare 2 again after a failure.
  const std::string before = "Ann\r\n1\r\nBob\r\n2";  // the last line without its ending
  struct Case {
    const char* what;
    // Counting from the missing line ending: CR LF makes 2, Jane Doe with its own CR LF brings it
    // to 12, and the digit 3 to 13. These three limits stop the write after different parts of the
    // pair.
    uint64_t room;  // bytes the disk still takes; the pair needs 14
    testing::FileOperation failing;
    // With 0 nothing is injected and the operation named beside it plays no part; the limit on
    // room alone causes the failure.
    int error;
    int number;
  };
  const Case cases[] = {
      {"room for the line ending only", 2, testing::FileOperation::kStat, 0, 61},
      {"room for the name without its number", 12, testing::FileOperation::kStat, 0, 61},
      {"room for half the number", 13, testing::FileOperation::kStat, 0, 61},
      {"written, then the disk fails to keep it", 100, testing::FileOperation::kSync, EIO, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHome home;
    home.Add("HGPUSERS.INF", before);
    home.host().SetFreeSpace(c.room);
    // Used by the last case only. Its room of 100 takes the whole pair, so the failure comes at
    // the sync, after the bytes are written, and they must still be removed.
    if (c.error != 0) home.host().InjectError(home.PathOf("HGPUSERS.INF"), c.failing, c.error);
    platform::Files files = home.FilesIn();
    call::CallerRecord caller = CallerNamed("Jane Doe");
    WholeCall call;
    call.AfterSeeing("Press Enter To Continue: ").Caller("\r");
    EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
    EXPECT_THAT(call.sent(), HasSubstr("Error Code: " + std::to_string(c.number) + "\r\n"));
    EXPECT_EQ(home.Contents("HGPUSERS.INF"), before);

    // The same home is used again with room to spare and the injected error cleared, to show that
    // the failed call left nothing that disturbs the next one.
    home.host().SetFreeSpace(1000);
    home.host().InjectError(home.PathOf("HGPUSERS.INF"), c.failing, 0);
    // The last number is still 2, so this caller gets the 3 that Jane Doe did not keep, and the
    // missing line ending is written in front of the new pair.
    EXPECT_EQ(CallToTheMenu(home, "Joe Bloggs").number, "003");
    EXPECT_EQ(home.Contents("HGPUSERS.INF"), before + "\r\nJoe Bloggs\r\n3\r\n");
  }
}

// The same on a real disk that fills in the middle of the pair.
TEST(Registry, APairARealDiskCannotTakeIsTakenBack) {
  testing::TempDirectory home;
  const std::string before = "Ann\r\n1\r\n";
  home.Write("HGPUSERS.INF", before);
  home.Write("HGP-CONF.CFG", home.str() + "\r\nJOHN SMITH\r\n");
  // The disk is made to fill inside a child process, and the parent reads the file afterwards. The
  // child reports by its result, 0 when the error code was sent and 1 when not, as a failed
  // expectation there would not reach the parent's test.
  const int answer = testing::RunInChild([&] {
    // The registry is 8 bytes long, so the limit is 13. The write stops inside the name, and the
    // file must be cut back to 8.
    testing::FillDiskAt(before.size() + 5);  // "Jane " and no more
    platform::LinuxFileSystem host;
    platform::Files files(host, {}, home.str());
    call::CallerRecord caller = CallerNamed("Jane Doe");
    WholeCall call;
    call.AfterSeeing("Press Enter To Continue: ").Caller("\r");
    call.RunCall(caller, files);
    return call.sent().find("Error Code: 61\r\n") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(answer, 0) << "the call did not end with Error Code: 61";
  EXPECT_EQ(home.Read("HGPUSERS.INF"), before);
}

// Eight nodes on one home directory register eight new callers at the same moment.
TEST(Registry, NodesRegisteringAtOnceGetDifferentNumbers) {
  testing::TempDirectory home;
  // A long registry keeps each node reading a while, so they would overlap unguarded.
  std::string pairs;
  // Two hundred old pairs make 201 to 208 the numbers the eight nodes must share out.
  for (int number = 1; number <= 200; ++number) {
    pairs += "Caller " + std::to_string(number) + "\r\n" + std::to_string(number) + "\r\n";
  }
  home.Write("HGPUSERS.INF", pairs);

  constexpr int kNodes = 8;
  // The pipe is a starting gate: nothing is ever written to it, and the nodes block in read until
  // its last write end is closed.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A node that kept its own copy of the write end would hold the gate shut, for itself and
      // the others, because read reports the end only when no writer is left.
      close(start[1]);
      char go;
      // A result of 0 is the starting signal here; only a negative one is a failure.
      if (read(start[0], &go, 1) < 0) _exit(255);  // the parent closing its end starts all
      platform::LinuxFileSystem host;
      platform::Files files(host, {}, home.str());
      call::CallerRecord caller = CallerNamed("New Caller " + std::to_string(node));
      WholeCall call;
      // Stays 255 if no number is given. The node then exits with 55, which the parent turns back
      // into 255, a number outside the expected ones.
      int number = 255;
      call.RunKit([&](doorkit::DoorKit& kit) {
        call::DoorCall door{kit, files, call.wall_clock, caller, "", "", false};
        number = std::stoi(RegisterCaller(door).value_or("255"));
      });
      // An exit status carries 8 bits, so the number travels as its distance from 200: 203 goes
      // out as 3. _exit leaves without running the exit handlers and stdio flushes inherited from
      // the test process.
      _exit(number - 200);
    }
    nodes.push_back(pid);
  }
  close(start[0]);
  // Closed after the last fork, so that the nodes are all there to be let go together.
  close(start[1]);

  // A multiset keeps a number given twice, so a clash shows up in the failure as it happened.
  std::multiset<int> numbers;
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only for a process that exited by itself, so a node killed by a
    // signal must stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    numbers.insert(200 + WEXITSTATUS(status));
  }
  EXPECT_EQ(numbers, (std::multiset<int>{201, 202, 203, 204, 205, 206, 207, 208}));

  // The file holds the old pairs, then one well-formed pair per node.
  const std::string registry = home.Read("HGPUSERS.INF");
  // Checked first, because the next line cuts the old pairs off by their length alone.
  ASSERT_TRUE(registry.starts_with(pairs));
  platform::LineReader added(registry.substr(pairs.size()), platform::LineBreaks::kCrLfOnly);
  std::set<std::string> names;
  // The numbers must rise in file order, since each node counts on from the last pair it finds.
  // Which node gets which number is left open, so the names are gathered in a set.
  for (int number = 201; number <= 208; ++number) {
    ASSERT_FALSE(added.AtEnd());
    const std::string name = added.ReadLine();
    EXPECT_THAT(name, ::testing::StartsWith("New Caller "));
    names.insert(name);
    ASSERT_FALSE(added.AtEnd());
    EXPECT_EQ(added.ReadLine(), std::to_string(number));
  }
  EXPECT_TRUE(added.AtEnd());
  // Eight different names in eight pairs mean that no node's pair was lost or written twice.
  EXPECT_EQ(names.size(), static_cast<size_t>(kNodes));
}

struct LockOutCase {
  const char* name;
  // The file is put there even when this is empty: an empty list is a case of its own, not a
  // missing one.
  std::string list;
  std::string caller;  // Jane Doe is number 7
  bool refused;
};

void PrintTo(const LockOutCase& c, std::ostream* os) {
  *os << c.name;
}

class LockOut : public ::testing::TestWithParam<LockOutCase> {};

TEST_P(LockOut, TurnsAwayOnlyTheCallersOnTheList) {
  const LockOutCase& c = GetParam();
  DoorHome home;
  std::string registry;
  // Six callers come before Jane Doe, so her number is 7 in the registry and 007 once padded. That
  // lets the cases tell a match on 007 from one on 7.
  for (int number = 1; number <= 6; ++number) {
    registry += "Caller " + std::to_string(number) + "\r\n" + std::to_string(number) + "\r\n";
  }
  registry += "Jane Doe\r\n7\r\n";
  home.Add("HGPUSERS.INF", registry);
  home.Add("LOCK-OUT.LST", c.list);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed(c.caller);
  WholeCall call;
  // Written for a caller who gets in. One who is refused does not reach the menu, and the call
  // must end in order all the same.
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // Comparing with the flag tests both directions in one line: the refusal must be sent when
  // expected and must be absent otherwise.
  EXPECT_EQ(call.sent().find("You are not allowed in this door.\r\n") != std::string::npos,
            c.refused);
  EXPECT_EQ(call.sent().find("<menu picture>") == std::string::npos, c.refused);
  EXPECT_THAT(call.sent(), HasSubstr("Please Wait While The BBS Reloads..."));
  EXPECT_EQ(home.Has("LOCK-OUT.LST"), !c.list.empty()) << "only an empty list is deleted";
}

// An entry is compared as a whole line with the padded number or the name. The name's case does
// not count, but blanks do: 007 followed by a blank matches nothing. A bare LF ends an entry too,
// and the last one needs no ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockOut,
    ::testing::Values(LockOutCase{"ByPaddedNumber", "Ann\r\n007\r\n", "Jane Doe", true},
                      LockOutCase{"NotByTheBareNumber", "7\r\n", "Jane Doe", false},
                      LockOutCase{"NotWithATrailingBlank", "007 \r\n", "Jane Doe", false},
                      LockOutCase{"ByNameInSmallLetters", "jane doe\r\n", "Jane Doe", true},
                      LockOutCase{"ByNameInCapitals", "JANE DOE\r\n", "Jane Doe", true},
                      LockOutCase{"ByNameAsWritten", "008\nJane Doe", "Jane Doe", true},
                      LockOutCase{"NotByPartOfAName", "Jane\r\nJane Doe Jr\r\n", "Jane Doe", false},
                      LockOutCase{"AnEmptyListIsDeleted", "", "Jane Doe", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The list can hold numbers, so the caller must have one before it is looked at; that is why the
// pair is in the file although the call was refused. At 18.2 ticks a second the two seconds' pause
// is 36.4 ticks, hence the bound of 36.
TEST(LockOut, ANewCallerOnTheListIsRegisteredFirstThenRefused) {
  DoorHome home;
  home.Add("LOCK-OUT.LST", "Jane Doe\r\n");
  home.Add("HGP-EXIT.ANS", testing::kExitPicture);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Enter: ").Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  EXPECT_EQ(home.Contents("HGPUSERS.INF"), "Jane Doe\r\n1\r\n");
  const std::string sent = call.sent();
  const size_t refused = sent.find("You are not allowed in this door.\r\n");
  ASSERT_NE(refused, std::string::npos);
  // Two seconds, then the exit screen.
  EXPECT_GE(call.WaitedTicksWhenSent("<exit picture>") -
                call.WaitedTicksWhenSent("You are not allowed in this door."),
            36);
  EXPECT_LT(refused, sent.find("<exit picture>"));
}

}  // namespace
}  // namespace hgp::startup
