// What the multi-machine bed reads besides the stores: its runs' reports, how far a
// phase's writes have landed when it kills a machine, the files its calls leave, the
// system calls' times under strace and the GlusterFS logs. Each reading decides whether
// the bed passes, so each must catch what it is there to catch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_report.hpp"
#include "gluster_log.hpp"
#include "landed_writes.hpp"
#include "relink_rounds.hpp"
#include "strace_figures.hpp"
#include "stray_files.hpp"
#include "support/platform/temp_directory.hpp"
#include "tool_runs.hpp"

namespace {

using hgp::testing::CallExpectations;
using hgp::testing::ReportedCall;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Puts a list of faults into one string, so that a single substring match searches them all; an
// empty list gives "", which the cases without a fault compare against.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Builds a reported call in one line for the tables below. The name serves as the alias too, and
// the detail stays empty.
ReportedCall Call(const std::string& name, const std::string& outcome, double seconds,
                  std::vector<std::pair<std::string, double>> marks = {},
                  std::vector<std::pair<std::string, int>> counts = {}) {
  // Shared by every test in the process, so the index a call gets depends on which tests ran
  // before it. Tests may rely on indexes being distinct, not on their values.
  static int index = 0;
  return {{name, name, ++index}, outcome, seconds, std::move(marks), std::move(counts), ""};
}

// Writes two calls with ReportLine and parses them back: one with every field filled, one whose
// marks, counts and detail are empty. The empty fields must still be there as fields, or the
// second line would not parse.
TEST(CallReport, ALineReadsBackAsTheDriverWroteIt) {
  // The seconds value is exact in binary and the detail holds a semicolon and a colon, which must
  // come through as plain text because tabs separate the fields.
  const ReportedCall call{{"M1 Caller07", "Seventh", 7},
                          "fatal:57",
                          2.625,
                          {{"menu", 211.9}, {"posted", 1088.4}},
                          {{"adverts", 25}},
                          "exit status 1; last bytes: Error Code: 57"};
  const std::vector<ReportedCall> read =
      hgp::testing::ParseReport(hgp::testing::ReportLine(call) + "\n" +
                                hgp::testing::ReportLine(Call("B", "failed", 1)) + "\n");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].caller.name, "M1 Caller07");
  EXPECT_EQ(read[0].caller.alias, "Seventh");
  EXPECT_EQ(read[0].caller.index, 7);
  EXPECT_EQ(read[0].outcome, "fatal:57");
  EXPECT_DOUBLE_EQ(read[0].seconds, 2.625);
  EXPECT_EQ(read[0].marks, call.marks);
  EXPECT_EQ(read[0].counts, call.counts);
  EXPECT_EQ(read[0].detail, call.detail);
  EXPECT_TRUE(read[1].marks.empty());
  EXPECT_EQ(read[1].detail, "");

  // The callers cut off, as a caller list the store checks take: the indexes their
  // records hold are kept.
  const auto cut = hgp::testing::ParseCallerList(hgp::testing::CallerListOf(read, false));
  // One call met the fatal screen and the other failed, so neither went as scripted: both belong
  // to the cut-off list, and the list of whole calls below is empty.
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].alias, "Seventh");
  EXPECT_EQ(cut[0].index, 7);
  EXPECT_EQ(hgp::testing::CallerListOf(read, true), "");
}

TEST(CallReport, LinesTheDriverDidNotWriteAreRefused) {
  // Each line breaks one thing only. The first has six tabs and so seven fields; the others have
  // all eight and a single bad value. A count must be a whole number, so adverts=2.5 is refused
  // although 1.5 is fine as seconds.
  const struct {
    const char* line;
    const char* fault;
  } cases[] = {
      {"1\tAnn\tAnn\tscripted\t1.5\t\t", "report line 1: not eight fields"},
      {"one\tAnn\tAnn\tscripted\t1.5\t\t\t", "\"one\" is no number"},
      {"1\tAnn\tAnn\tdone\t1.5\t\t\t", "no outcome \"done\""},
      {"1\tAnn\tAnn\tscripted\tsoon\t\t\t", "\"soon\" is no number"},
      {"1\tAnn\tAnn\tscripted\t1.5\tmenu\t\t", "\"menu\" is not LABEL=VALUE"},
      {"1\tAnn\tAnn\tscripted\t1.5\t\tadverts=2.5\t", "\"2.5\" is no number"},
  };
  for (const auto& c : cases) {
    try {
      hgp::testing::ParseReport(std::string(c.line) + "\n");
      // Reached only when ParseReport accepted the line; the exception it should throw skips this.
      ADD_FAILURE() << c.line << ": no fault";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.fault)) << c.line;
    }
  }
}

TEST(CallReport, TheSummaryGivesOutcomesErrorCodesAndEachSpread) {
  // The figures are out of order so that the summary has to sort them. Four menu times give 300 as
  // median, the upper of the two middle values 200 and 300. Only three calls counted adverts: 3,
  // 25, 25 gives a median of 25. Call E has neither and must not pull any spread towards zero.
  const std::vector<ReportedCall> calls = {
      Call("A", "scripted", 1, {{"menu", 100}}, {{"adverts", 25}}),
      Call("B", "fatal:57", 1, {{"menu", 300}}, {{"adverts", 3}}),
      Call("C", "fatal:57", 1, {{"menu", 200}}, {{"adverts", 25}}),
      Call("D", "fatal:62", 1, {{"menu", 400}}), Call("E", "failed", 1)};
  // Five calls in 2.0 s make the 2.5 calls/s, and the codes in brackets (two of 57, one of 62) add
  // up to the 3 fatal ends.
  EXPECT_EQ(hgp::testing::CallsSummary(calls, 2.0),
            "5 calls in 2.0 s (2.5 calls/s): 1 as scripted, 3 through the fatal-error screen "
            "(Error Code 57 x2) (Error Code 62 x1), 1 failed; menu after 100.0/300.0/400.0 ms "
            "(min/median/max); adverts 3/25/25 (min/median/max)");
  // Without a duration there is no rate, and without marks or counts no spread is printed.
  EXPECT_EQ(hgp::testing::CallsSummary({Call("A", "scripted", 1)}),
            "1 calls: 1 as scripted, 0 through the fatal-error screen, 0 failed");
}

TEST(CallCheck, EachExpectationCatchesItsFault) {
  // Each expectation sets a single requirement and leaves the rest at its default, so a fault in a
  // row below can come from that requirement alone.
  CallExpectations outcome;
  outcome.outcome = "fatal:75";
  CallExpectations counted;
  counted.counts = {{"adverts", 25}};
  CallExpectations lasting;
  // The range includes its lower end and excludes its upper one: the rows below pass 10.0 and
  // refuse both 9.9 and 13.0.
  lasting.seconds = {{10.0, 13.0}};
  CallExpectations cut_off;
  // Asks that at least one call did not go as scripted, for phases that prove nothing unless the
  // fault really hit somebody.
  cut_off.some_cut_off = true;
  const struct {
    const char* what;
    std::vector<ReportedCall> calls;
    CallExpectations expected;
    const char* fault;  // empty: none
  } cases[] = {
      {"the outcome asked for", {Call("Ann", "fatal:75", 10.1)}, outcome, ""},
      {"another outcome",
       {Call("Ann", "scripted", 0.5)},
       outcome,
       "Ann: ended scripted, not fatal:75"},
      {"every advert shown", {Call("Ann", "scripted", 2, {}, {{"adverts", 25}})}, counted, ""},
      {"one advert short",
       {Call("Ann", "scripted", 2, {}, {{"adverts", 25}}),
        Call("Bob", "scripted", 2, {}, {{"adverts", 24}})},
       counted,
       "Bob: adverts=24, not 25"},
      {"nothing counted", {Call("Ann", "scripted", 2)}, counted, "Ann: counted no adverts"},
      {"the least time", {Call("Ann", "fatal:75", 10.0)}, lasting, ""},
      {"too soon",
       {Call("Ann", "fatal:75", 9.9)},
       lasting,
       "Ann: lasted 9.9 s, not from 10 to under 13"},
      {"too late", {Call("Ann", "fatal:75", 13.0)}, lasting, "Ann: lasted 13 s"},
      {"one cut off", {Call("Ann", "scripted", 1), Call("Bob", "fatal:57", 1)}, cut_off, ""},
      {"none cut off", {Call("Ann", "scripted", 1)}, cut_off, "none was cut off"},
      {"no calls at all", {}, {}, "no call was reported"},
  };
  // The last row uses default expectations and still wants a fault, since an empty report would
  // otherwise meet any requirement made of each call.
  for (const auto& c : cases) {
    const std::string faults = Joined(hgp::testing::CheckCalls(c.calls, c.expected));
    // A row without a fault demands complete silence; the others look for their words anywhere
    // among the faults, so further faults beside the expected one do not fail them.
    if (*c.fault == '\0') {
      EXPECT_EQ(faults, "") << c.what;
    } else {
      EXPECT_THAT(faults, HasSubstr(c.fault)) << c.what;
    }
  }
}

// M3's doors register M3 Late01, post as M3 Faulty01, are refused as M3 Caller01 and
// answer as M3 Caller13; M1's do the same under M1.
TEST(LandedWrites, EachWriterCountsOnceWhereItsRecordSaysWhoWroteIt) {
  // The four lists are the registering, posting, refused and answering callers, in that order.
  // Each role is looked up in its own store, so a name found in another role's store must not
  // count.
  const hgp::testing::FaultWriters writers{
      {{"M1 Late01", "M1 Late01", 1}, {"M3 Late01", "M3 Late01", 1}},
      {{"M1 Faulty01", "M1 Faulty01", 1}, {"M3 Faulty01", "M3 Faulty01", 1}},
      {{"M1 Caller01", "M1 Caller01", 1}, {"M3 Caller01", "M3 Caller01", 1}},
      {{"M1 Caller13", "M1 Caller13", 13}, {"M3 Caller13", "M3 Caller13", 13}}};
  hgp::testing::HomeRecords home;
  // A pair's number is no name; M3 Late01 has not registered yet.
  home.registry = "M1 Owner\r\n1\r\nM1 Late01\r\n2\r\n";
  // M3 Caller01 was refused before the phase; this phase, M1 Caller01 only, and M3's
  // line is torn.
  home.log =
      "M3 Caller01 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n"
      "M1 Caller010 14:03:10 05-17-2024 User Attempted To Delete Advert.\r\n"
      "M1 Caller01 14:03:11 05-17-2024 User Attempted To Delete Advert.\r\n"
      "M3 Caller01 14:03:1";
  // Skips the first log line, the refusal of M3 Caller01 from before the phase. Of the lines after
  // it, M1 Caller010 shows that a name must match whole and not as a beginning, and the last shows
  // that a torn line does not count.
  home.log_lines_before = 1;
  // M3 FAULTY01 posted twice (counted once); an advert that names M1 Faulty01 only in its
  // description is not M1's.
  home.adverts = {
      {"_001_001.ADD", "05-17-2024\r\n1\r\nM3 FAULTY01\r\n004\r\nItem\r\n$5\r\nText\r\n"},
      {"_001_002.ADD", "05-17-2024\r\n2\r\nM3 FAULTY01\r\n004\r\nItem\r\n$5\r\nText\r\n"},
      {"_001_003.ADD", "05-17-2024\r\n3\r\nM2 OTHER\r\n005\r\nM1 FAULTY01\r\n$5\r\nText\r\n"}};
  // The second line of a message names its writer. M3 Caller13 is an answering caller and counts;
  // M1 Caller01 is only listed as a refused one, so message 0492 adds nothing.
  home.messages = {{"0491.MSG", "060\r\nM3 Caller13\r\nSubject\r\n"},
                   {"0492.MSG", "061\r\nM1 Caller01\r\nSubject\r\n"}};
  // M1 Late01, M1 Caller01's log line, M3 FAULTY01, M3 Caller13's message.
  EXPECT_EQ(hgp::testing::LandedWrites(home, writers), 4);

  // Takes the M3 entry of each list. Of the four writes above, the posted advert and the answer
  // are M3's, which leaves 2.
  hgp::testing::FaultWriters m3_only{
      {writers.registering[1]}, {writers.posting[1]}, {writers.refused[1]}, {writers.answering[1]}};
  EXPECT_EQ(hgp::testing::LandedWrites(home, m3_only), 2);
}

TEST(GlusterLog, TheBedsOwnNoiseIsExpectedAndAnythingElseIsShown) {
  // Pairs a log line with whether it must be reported. Several lines share their wording with an
  // expected one and differ in severity or path, so a rule that matches too broadly fails here.
  const struct {
    const char* line;
    bool finding;
  } cases[] = {
      // Lines the bed's runs write, as they write them.
      {"[2027-01-03 16:57:16.554426 +0000] W [fuse-bridge.c:1400:fuse_attr_cbk] "
       "0-glusterfs-fuse: 17436: STAT() /HGPORT/ADDS/.hgp-24675-1-4222607242.tmp => -1 (Stale "
       "file handle)",
       false},
      {"[2027-01-03 16:57:20.1 +0000] W [fuse-bridge.c:1074:fuse_entry_cbk] 0-glusterfs-fuse: "
       "62353: LINK() /HGPORT/MESSAGES/0499.MSG => -1 (File exists)",
       false},
      {"[2027-01-03 16:57:20.1 +0000] W [MSGID: 101159] [inode.c:1255:__inode_unlink] 0-inode: "
       "dentry not found [{parent-gfid=00000000-0000-0000-0000-000000000001 "
       "name=.hgp-25704-16-1399331029.tmp}]",
       false},
      {"[2027-01-03 16:57:20.1 +0000] W [fuse-bridge.c:4784:fuse_setlk_cbk] 0-glusterfs-fuse: "
       "9136: ERR => -1 (Interrupted system call)",
       false},
      {"[2027-01-03 16:56:20.1 +0000] E [MSGID: 106053] [glusterd.c:1467:init] 0-management: "
       "Failed to set extended attribute [{Failed to set 'ulimit -n 65536'}, {errno=1}]",
       false},
      {"[2027-01-03 16:57:21.1 +0000] W [socket.c:749:__socket_rwv] 0-socket.management: readv "
       "on 10.77.15.13:49151 failed (No data available)",
       false},
      // The same words in a line of no warning, and warnings the bed has no reason for.
      {"[2027-01-03 16:57:20.1 +0000] I [fuse-bridge.c:1074] 0-fuse: LINK() => -1 (File exists)",
       false},
      {"[2027-01-03 16:57:16.5 +0000] W [fuse-bridge.c:1400:fuse_attr_cbk] 0-glusterfs-fuse: "
       "17436: STAT() /HGPORT/HGPUSERS.INF => -1 (Stale file handle)",
       true},
      {"[2027-01-03 16:57:16.5 +0000] E [MSGID: 108008] [afr-read-txn.c:312] 0-hgpmm-replicate-0: "
       "Failing READ on gfid 1234: split-brain observed.",
       true},
      {"[2027-01-03 16:57:16.5 +0000] C [rpc-clnt-ping.c:162] 0-hgpmm-client-0: server has not "
       "responded in the last 42 seconds",
       true},
  };
  // The lines are judged one by one in the loop and then once more as a whole log, where
  // LogFindings must come to the same number.
  std::string log;
  int findings = 0;
  for (const auto& c : cases) {
    log += std::string(c.line) + "\n";
    findings += c.finding;
    // A finding needs both: a severity of warning or worse, and no known reason that excuses it.
    const bool found =
        hgp::testing::IsWarningOrWorse(c.line) && hgp::testing::ExpectedBecause(c.line).empty();
    EXPECT_EQ(found, c.finding) << c.line;
  }
  // The limit of 10 is above the three findings in the table, so nothing is cut off and the sizes
  // can be compared.
  EXPECT_EQ(hgp::testing::LogFindings(log, 10).size(), static_cast<size_t>(findings));
  // With a limit of 1 the earliest finding in the log is kept. It is the stale handle on
  // HGPUSERS.INF; the same error on a temporary file, further up, is excused.
  EXPECT_THAT(hgp::testing::LogFindings(log, 1), ElementsAre(HasSubstr("HGPUSERS.INF")));
}

TEST(StraceFigures, TheTimeGoesToFileCallsNotToTheDoorsWaits) {
  // Only some rows have a figure in the errors column, so a row's columns vary in number:
  // newfstatat has 12 errors after its 501 calls, while openat goes straight from its calls to the
  // name.
  const std::string table =
      "% time     seconds  usecs/call     calls    errors syscall\n"
      "------ ----------- ----------- --------- --------- ----------------\n"
      " 61.02    2.100412      150029        14           clock_nanosleep\n"
      " 30.11    1.036310        5005       207           poll\n"
      "  4.56    0.156913         313       501        12 newfstatat\n"
      "  2.01    0.069187         138       500           openat\n"
      "  0.05    0.001600        1600         1           ppoll\n"
      "  0.01    0.000321          17        18           getdents64\n"
      "------ ----------- ----------- --------- --------- ----------------\n"
      "100.00    3.441743        2453      1403        12 total\n";
  // Sleeping and polling are the door waiting for its caller, so clock_nanosleep, poll and ppoll
  // drop out, as does the total row. Three calls remain, in the table's order.
  const auto times = hgp::testing::SystemCallTimes(table);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0].name, "newfstatat");
  EXPECT_EQ(times[0].calls, 501) << "the calls, not the errors";
  EXPECT_EQ(times[1].name, "openat");
  EXPECT_EQ(times[2].name, "getdents64");
  // Prints the first two only, with seconds turned into milliseconds: 0.156913 s becomes 156.91 ms
  // and 0.069187 s becomes 69.19 ms.
  EXPECT_EQ(hgp::testing::SystemCallFigures(times, 2),
            "    newfstatat         156.91 ms in   501 calls\n"
            "    openat              69.19 ms in   500 calls\n");
}

TEST(StrayFiles, OnlyWhatCallsWriteMayAppear) {
  // What the home held before the calls. These paths are never strays, although calls do not write
  // them.
  const std::set<std::string> before = {"ADDS", "MESSAGES", "HGP-CONF.CFG", "HGPAREAS.CFG"};
  const std::set<std::string> now = {"ADDS", "MESSAGES", "HGP-CONF.CFG", "HGPAREAS.CFG",
                                     // what calls write
                                     "HGPUSERS.INF", "!BADPASS.LOG", "!EXPIRED.LOG",
                                     "ADDS/_001_001.ADD", "ADDS/_012_1000.ADD", "MESSAGES/0491.MSG",
                                     "MESSAGES/1001-1.MSG",
                                     // an unfinished write's
                                     "ADDS/.hgp-4711-0-1822.tmp",
                                     // no record's name, or not where records go
                                     "ADDS/_1_001.ADD", "ADDS/_001_01.ADD", "MESSAGES/0491.msg",
                                     "HGPUSERS.INF.lock", "_001_001.ADD", "core"};
  const hgp::testing::HomeLeftovers left = hgp::testing::Leftovers(before, now);
  EXPECT_THAT(left.temporaries, ElementsAre("ADDS/.hgp-4711-0-1822.tmp"));
  // The strays come in the byte order of the set, where capitals sort before the underscore and
  // the underscore before small letters. ElementsAre checks this order too.
  EXPECT_THAT(left.strays, ElementsAre("ADDS/_001_01.ADD", "ADDS/_1_001.ADD", "HGPUSERS.INF.lock",
                                       "MESSAGES/0491.msg", "_001_001.ADD", "core"));
}

// Three readers of one record: one that sees each new file, one whose copy never changes
// (a cache that keeps the old contents) and one where the file never appears.
TEST(RelinkRounds, AMissingFileAndOldContentsAreEachTold) {
  // The first directory is the one the rounds work on. The .keep files are there only so that ADDS
  // exists in it and in the third, where the record itself must never turn up.
  hgp::testing::TempDirectory shared, frozen, elsewhere;
  shared.Write("ADDS/.keep", "");
  frozen.Write("ADDS/_009_001.ADD", "round 0\r\n");
  elsewhere.Write("ADDS/.keep", "");
  // Removing and linking happen in the same directory here, while the three readers look at three
  // different ones. Reader m1 sees the real file and so must pass every round.
  const auto tally = hgp::testing::RelinkRounds(shared.path() / "ADDS", shared.path() / "ADDS",
                                                {{"m1", shared.path() / "ADDS"},
                                                 {"m2", frozen.path() / "ADDS"},
                                                 {"m3", elsewhere.path() / "ADDS"}},
                                                "_009_001.ADD", 3);
  // Each of the three rounds adds one old reading from m2 and one missing file from m3, hence 3
  // and 3 rather than 6 of either.
  EXPECT_EQ(tally.rounds, 3);
  EXPECT_EQ(tally.stale, 3);
  EXPECT_EQ(tally.errors, 3);
  EXPECT_THAT(tally.notes, ::testing::Contains("m2 round 2: read \"round 0\r\n\""));
  EXPECT_THAT(tally.notes, ::testing::Contains("m3 round 3: not there"));
  EXPECT_THAT(Joined(tally.notes), ::testing::Not(HasSubstr("m1")));
  EXPECT_EQ(tally.Summary(), "3 rounds: 3 errors (ENOENT, ESTALE), 3 old or wrong contents");
  EXPECT_FALSE(std::filesystem::exists(shared.path() / "ADDS/_009_001.ADD")) << "cleared away";
  EXPECT_FALSE(std::filesystem::exists(shared.path() / "ADDS/.hgp-repost.tmp"));
}

// The sysop's tools as the bed runs them: two old adverts of area 5 expired, the home
// sound, area 1's three adverts listed; then each way a run can fall short.
TEST(ToolRuns, SoundRunsPassAndEachShortfallIsTold) {
  using hgp::testing::ToolOutput;
  // The exit status comes first, then the standard output. The two removal lines must agree with
  // the log below and with the expected count.
  const ToolOutput expire{0,
                          "removed /h/ADDS/_005_001.ADD (area 5, advert 1, posted 01-02-2025 "
                          "by THE SYSOP: Old thing 1)\n"
                          "removed /h/ADDS/_005_002.ADD (area 5, advert 2, posted 01-02-2025 "
                          "by THE SYSOP: Old thing 2)\n"
                          "2 adverts removed, 1 kept.\n"};
  const std::string log =
      "01-03-2027 18:40:01 area 005 advert 001 posted 01-02-2025 by THE SYSOP: Old thing 1\r\n"
      "01-03-2027 18:40:01 area 005 advert 002 posted 01-02-2025 by THE SYSOP: Old thing 2\r\n";
  const ToolOutput check{0, "Counted: 7 areas; 4 adverts (area 1: 3, area 5: 1).\n/h: sound\n"};
  // Three entries numbered 1, 2 and 4: the listing is judged by how many adverts it shows, and a
  // gap in the numbers is no fault.
  const ToolOutput list{0, "Classified adverts\r\n\r\n#1\r\nDate...\r\n#2\r\n#4\r\n"};
  // Two adverts expired, in area 5, and three adverts listed.
  const hgp::testing::ToolRunsExpected expected{2, 5, 3};

  // The sound runs come first: the rows below each replace one of these inputs, so they prove
  // something only if this set is free of faults.
  const auto sound = hgp::testing::ReadToolRuns(expire, log, check, list, expected);
  EXPECT_THAT(sound.faults, ::testing::IsEmpty());
  EXPECT_EQ(sound.check_summary, "Counted: 7 areas; 4 adverts (area 1: 3, area 5: 1).");

  // Keeps the output up to and including its first line end, so one removal remains and the log
  // holds one more than it.
  const ToolOutput one_removed{0, expire.out.substr(0, expire.out.find('\n') + 1)};
  const ToolOutput wrong_area{0, expire.out +
                                     "removed /h/ADDS/_001_003.ADD (area 1, advert 3, "
                                     "posted 01-03-2027 by ANN: Lamp)\n"};
  const ToolOutput failed{1, ""};
  const ToolOutput findings{1, "/h/ADDS/_001_009.ADD: too short\nCounted: 7 areas.\n"};
  // What the tools printed, the expiry log, and the words that must turn up among the faults.
  const struct {
    const char* what;
    ToolOutput expire, check, list;
    std::string log, told;
  } cases[] = {
      {"expiry failed", failed, check, list, log, "--expire-adverts exited 1"},
      {"one removal short", one_removed, check, list, log, "removed 1 adverts, not 2"},
      {"another area's advert", wrong_area, check, list, log,
       "removed what it should not have: removed /h/ADDS/_001_003.ADD"},
      {"a removal not logged", expire, check, list, log.substr(0, log.find('\n') + 1),
       "holds 1 removals, the expiry said 2"},
      {"a torn log line", expire, check, list, log + "01-03-2027 18:4", "ends in a torn line"},
      {"findings", expire, findings, list, log, "--check-home exited 1: /h/ADDS/_001_009.ADD"},
      {"no count", expire, ToolOutput{0, "sound\n"}, list, log, "--check-home printed no count"},
      {"an advert not listed", expire, check, ToolOutput{0, "#1\r\n#2\r\n"}, log,
       "--list-adverts listed 2 adverts, not 3"},
      {"listing failed", expire, check, failed, log, "--list-adverts exited 1"},
  };
  // All rows are read against the same expectations, so the replaced input is what brings the
  // fault about.
  for (const auto& fault : cases) {
    const auto reading =
        hgp::testing::ReadToolRuns(fault.expire, fault.log, fault.check, fault.list, expected);
    EXPECT_THAT(Joined(reading.faults), HasSubstr(fault.told)) << fault.what;
  }
}

}  // namespace
