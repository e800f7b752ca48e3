// The tools' small parts: which names are records, the door's dates, the progress line's
// timing, and the warning root is given on a home that is not its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "support/platform/temp_directory.hpp"
#include "support/program/tool_run.hpp"
#include "tools/listing_text.hpp"
#include "tools/progress_line.hpp"
#include "tools/record_names.hpp"

namespace hgp::tools {
namespace {

using ::testing::HasSubstr;

// Each table row is one name with the parts it must yield. A refused name gives an empty optional,
// which the checks turn into 0 or an empty mailbox to match its row.
TEST(RecordNames, OnlyTheNamesTheStoresGiveAreRecords) {
  struct Case {
    std::string name;
    int area, number;  // 0: no advert
  };
  // Both numbers are padded to three digits and no further, so 5 is "005" and 1000 stands bare,
  // while "5" and "0005" are refused. Zero, a sign, a wrong separator, anything after the
  // extension and the overlong 999999 are refused too. The extension's case does not matter.
  const Case adverts[] = {
      {"_001_005.ADD", 1, 5},     {"_012_140.add", 12, 140}, {"_001_1000.ADD", 1, 1000},
      {"_1234_001.ADD", 1234, 1}, {"_1_5.ADD", 0, 0},        {"_001_0005.ADD", 0, 0},
      {"_000_001.ADD", 0, 0},     {"_001_000.ADD", 0, 0},    {"_001_005.ADD.bak", 0, 0},
      {"_001-005.ADD", 0, 0},     {"_001_+05.ADD", 0, 0},    {"_001_999999.ADD", 0, 0},
  };
  for (const Case& c : adverts) {
    const std::optional<AdvertName> name = ReadAdvertName(c.name);
    EXPECT_EQ(name ? name->area : 0, c.area) << c.name;
    EXPECT_EQ(name ? name->number : 0, c.number) << c.name;
  }
  struct Message {
    std::string name, mailbox;
    int number;  // 0: no message
  };
  // Without a dash the first three digits are the mailbox and the rest the number, so "10011" is
  // message 11 of mailbox 100. A four-digit mailbox needs the dash, as in "1001-1", and a
  // three-digit one may not have it.
  const Message messages[] = {
      {"0051.MSG", "005", 1},    {"00512.msg", "005", 12}, {"10011.MSG", "100", 11},
      {"1001-1.MSG", "1001", 1}, {"0050.MSG", "", 0},      {"005.MSG", "", 0},
      {"100-1.MSG", "", 0},      {"0051-1.MSG", "", 0},    {"123456-1.MSG", "", 0},
  };
  for (const Message& m : messages) {
    const std::optional<MessageName> name = ReadMessageName(m.name);
    EXPECT_EQ(name ? name->mailbox.number() : "", m.mailbox) << m.name;
    EXPECT_EQ(name ? name->number : 0, m.number) << m.name;
  }
  EXPECT_TRUE(IsTemporaryName(".hgp-4711-0-99.tmp"));
  // The prefix and suffix alone are not enough; something must stand between them.
  EXPECT_FALSE(IsTemporaryName(".hgp-.tmp"));
  EXPECT_FALSE(IsTemporaryName("hgp-1.tmp"));
}

TEST(DoorDates, ExactlyAsTheDoorWritesThemAndOnTheCalendar) {
  EXPECT_EQ(ReadDoorDate("02-29-2024"), (CalendarDay{2024, 2, 29}));
  // The first five have the right shape but name no real day: 1900 is no leap year, since a
  // century must divide by 400. The others name a day, if any, in the wrong shape.
  for (const char* text : {"02-29-2023", "02-29-1900", "04-31-2024", "13-01-2024", "00-10-2024",
                           "5-17-2024", "05/17/2024", "05-17-24", " 05-17-2024", ""}) {
    EXPECT_EQ(ReadDoorDate(text), std::nullopt) << text;
  }
  EXPECT_EQ(ReadDoorDate("02-29-2000"), (CalendarDay{2000, 2, 29}));
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  // The leap day lies between, so 28 February to 1 March is two days.
  EXPECT_EQ(DayNumber({2024, 3, 1}) - DayNumber({2024, 2, 28}), 2);
  EXPECT_EQ(DayNumber({2025, 1, 1}) - DayNumber({2024, 1, 1}), 366);
  EXPECT_EQ(DayNumber({1969, 12, 31}), -1);
  EXPECT_EQ(IsoDate({2024, 5, 7}), "2024-05-07");
}

TEST(ProgressLine, ShownOnlyAfterASecondOnATerminalAtMostFourTimesASecondAndCleared) {
  using namespace std::chrono;
  steady_clock::time_point now{};
  // The clock reads now by reference, so adding to now moves time on without sleeping.
  const auto clock = [&now] { return now; };
  std::ostringstream terminal;
  int asked = 0;
  // The count rises whenever the text is built, so asked also shows that an update held back never
  // calls this.
  const auto counts = [&asked] { return std::to_string(++asked) + " adverts"; };
  {
    ProgressLine progress(terminal, true, clock);
    now += milliseconds(999);
    progress.Update(counts);
    EXPECT_EQ(terminal.str(), "") << "a run of under a second says nothing";
    now += milliseconds(1);
    progress.Update(counts);
    EXPECT_EQ(terminal.str(), "\r1 adverts...");
    now += milliseconds(249);
    progress.Update(counts);
    EXPECT_EQ(asked, 1) << "not redrawn within a quarter of a second";
    now += milliseconds(1);
    progress.Update([] { return std::string("2"); });
    // The old line is 12 characters and "2..." is 4, so 8 spaces wipe the rest; the second return
    // and redraw leave the cursor right after the text.
    EXPECT_EQ(terminal.str(), "\r1 adverts...\r2...        \r2...")
        << "a shorter line blanks the longer";
  }
  // The inner scope has closed, so the destructor has wiped the 4 characters of "2...".
  EXPECT_TRUE(terminal.str().ends_with("\r    \r")) << "taken away at the end";

  std::ostringstream not_a_terminal;
  ProgressLine quiet(not_a_terminal, false, clock);
  // With an hour gone, only the false flag can keep the line silent.
  now += hours(1);
  quiet.Update(counts);
  quiet.Finish();
  EXPECT_EQ(not_a_terminal.str(), "");
  EXPECT_EQ(Counted(1234567), "1,234,567");
  EXPECT_EQ(Counted(999), "999");
}

TEST(RootWarning, RootOnAHomeOfAnotherUserIsToldHowToRunAsThatUser) {
  // Only root can give the directory to another user, and the warning is for root alone.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  testing::TempDirectory home;
  testing::MakeDemoHome(home);
  ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
  const testing::ToolRun run = testing::RunTool({"--home=" + home.str(), "--expire-adverts=9999"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("warning: you are root, and " + home.str() + " belongs to "));
  EXPECT_THAT(run.err, HasSubstr("the expiry log this run writes would belong to root"));
  // The pattern must match the whole output, so the suggested command comes last and repeats the
  // arguments of this run.
  EXPECT_THAT(run.err, ::testing::MatchesRegex(
                           ".*Run it as the door's user: sudo -u [a-z0-9]+ .*haggleport --home=" +
                           home.str() + " --expire-adverts=9999\n"));
  // With root as owner again, the same home must bring no warning.
  ASSERT_EQ(::chown(home.path().c_str(), 0, 0), 0);
  EXPECT_EQ(testing::RunTool({"--home=" + home.str(), "--list-adverts"}).err, "")
      << "root's own home: no warning";
}

}  // namespace
}  // namespace hgp::tools
