// --expire-adverts: adverts dated around the limit against a wall clock the test sets,
// dates that cannot be read, a dry run, the log; then the program itself while sixteen
// doors browse the area it expires.
#include "tools/advert_expiry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/linux_file_system.hpp"
#include "support/platform/fixed_wall_clock.hpp"
#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"
#include "support/program/tool_run.hpp"

namespace hgp::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDirectory;

// The date goes in as given, readable or not, so a test can store dates no calendar has. The
// poster stays NET MENDER, number 003, which the log and output lines checked below repeat.
std::string Advert(const std::string& date, int number, const std::string& item) {
  return date + "\r\n" + std::to_string(number) + "\r\nNET MENDER\r\n003\r\n" + item +
         "\r\n$5\r\nWorks.\r\n";
}

// The path is relative to the home and pads both numbers to three digits: area 1, number 7 gives
// ADDS/_001_007.ADD. Its first five characters are the directory, which the tests cut off with
// substr(5) to compare with Left().
std::string AdvertFile(int area, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "ADDS/_%03d_%03d.ADD", area, number);
  return name;
}

// The tests that call Expire() judge dates against clock_. Those that run the program as a process
// of its own cannot pass it this clock, so they date their fresh adverts with the real day.
class Expiry : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
    // The log lines expected below begin with this moment, 05-17-2024 14:00:00, and the ages in
    // the case table are counted back from this day.
    clock_.now = {2024, 5, 17, 14, 0, 0};
  }
  // Runs the expiry on the home as the program would, answering what it said.
  ExpiryResult Expire(int days, bool dry_run) {
    // The file layer is built anew for each call, but out_ and report_ belong to the fixture and
    // keep growing, so a test that runs the expiry twice must empty them itself to tell the runs
    // apart.
    platform::LinuxFileSystem host;
    platform::Files files(host, {}, home_.str());
    std::ostringstream err;
    // The false stands for a standard error that is no terminal, which is why err must still be
    // empty after the run.
    ProgressLine progress(err, false);
    const ExpiryResult result =
        ExpireAdverts(files, home_.str(), clock_, {days, dry_run}, out_, report_, progress);
    EXPECT_EQ(err.str(), "") << "no progress line where standard error is no terminal";
    return result;
  }
  // Names come without the ADDS directory, and the first test compares them with a sorted list, so
  // their order matters.
  std::vector<std::string> Left() const { return testing::FileNames(home_.path() / "ADDS"); }

  TempDirectory home_;
  testing::FixedWallClock clock_;
  std::ostringstream out_;
  std::ostringstream report_;
};

// One set of adverts goes through a dry run, a real run and a run the day after, so each stage
// relies on the files the one before it left.
TEST_F(Expiry, RemovesWhatIsOlderThanTheLimitKeepsTheRestAndLogsEachRemovalWhole) {
  struct Case {
    std::string date;
    bool goes;
  };
  // Thirty days before 05-17-2024 is 04-17-2024.
  const std::vector<Case> cases = {
      {"04-17-2024", false},  // 30 days: not more than 30
      {"04-16-2024", true},   // 31
      {"05-17-2024", false},  // today
      {"06-01-2024", false},  // a clock set wrong when it was posted: not stale
      {"12-31-2023", true},   // across the year
      {"02-29-2024", true},   // the leap day
      {"03-18-2024", true},   // 60 days, across February's 29
  };
  // Even indexes go to area 1 and odd ones to area 2, while the numbers run on through both: index
  // 1, dated 04-16-2024, becomes _002_002.ADD. Removals are thus spread over two areas, and their
  // order in the log can be told from the order of the table.
  for (size_t i = 0; i < cases.size(); ++i) {
    home_.Write(AdvertFile(1 + static_cast<int>(i % 2), static_cast<int>(i) + 1),
                Advert(cases[i].date, static_cast<int>(i) + 1, "Item " + std::to_string(i + 1)));
  }
  const std::vector<std::string> all = Left();

  const ExpiryResult trial = Expire(30, true);
  // In a dry run the count is of what would go: the four cases marked true.
  EXPECT_EQ(trial.removed, 4u);
  EXPECT_EQ(Left(), all) << "a dry run removes nothing";
  EXPECT_FALSE(fs::exists(home_.path() / "!EXPIRED.LOG"));
  // The dry run's words are set aside and the stream emptied, so that the "removed" lines looked
  // for later can come from the real run alone.
  const std::string listed = out_.str();
  out_.str("");

  const ExpiryResult result = Expire(30, false);
  EXPECT_EQ(result.removed, 4u);
  EXPECT_EQ(result.kept, 3u);
  EXPECT_EQ(result.reported, 0u);
  std::vector<std::string> expected_left;
  // Keyed by area, then index, so walking the map gives file-name order. The indexes that go are
  // 1, 4, 5 and 6, which come out as area 1's adverts 005 and 007, then area 2's 002 and 006.
  std::map<std::pair<int, size_t>, std::string> log_lines;  // in the order of the files
  for (size_t i = 0; i < cases.size(); ++i) {
    const int area = 1 + static_cast<int>(i % 2);
    const std::string file = AdvertFile(area, static_cast<int>(i) + 1);
    if (!cases[i].goes) {
      expected_left.push_back(file.substr(5));
      continue;
    }
    // The log pads the advert's number to three digits, whereas the line on standard output gives
    // it plain, so the two expectations are built separately.
    char number[8];
    std::snprintf(number, sizeof number, "%03zu", i + 1);
    log_lines[{area, i}] = "05-17-2024 14:00:00 area 00" + std::to_string(area) + " advert " +
                           number + " posted " + cases[i].date + " by NET MENDER: Item " +
                           std::to_string(i + 1) + "\r\n";
    EXPECT_THAT(listed, HasSubstr("would remove " + (home_.path() / file).string()));
    EXPECT_THAT(out_.str(),
                HasSubstr("removed " + (home_.path() / file).string() + " (area " +
                          std::to_string(area) + ", advert " + std::to_string(i + 1) + ", posted " +
                          cases[i].date + " by NET MENDER: Item " + std::to_string(i + 1) + ")\n"));
  }
  // The table is ordered by case and the directory by area first, so the sort keeps this
  // comparison right when a case is added or moved.
  std::sort(expected_left.begin(), expected_left.end());
  std::string expected_log;
  for (const auto& [at, line] : log_lines) expected_log += line;
  EXPECT_EQ(Left(), expected_left);
  EXPECT_EQ(home_.Read("!EXPIRED.LOG"), expected_log);

  // The day after, one more is past the limit; the log grows by its line alone.
  clock_.now = {2024, 5, 18, 9, 30, 0};
  // The first case, 04-17-2024, was 30 days old the day before and is now 31. The other two left
  // are dated 05-17-2024 and 06-01-2024, so they stay.
  EXPECT_EQ(Expire(30, false).removed, 1u);
  EXPECT_EQ(home_.Read("!EXPIRED.LOG"),
            expected_log +
                "05-18-2024 09:30:00 area 001 advert 001 posted 04-17-2024 by NET "
                "MENDER: Item 1\r\n");
}

TEST_F(Expiry, KeepsAndReportsWhatItCannotJudge) {
  // Each fails in its own way: a thirteenth month, missing leading zeros, an empty line, a day
  // February does not have, and a letter among the digits.
  const std::string bad_dates[] = {"13-01-2024", "5-7-2024", "", "02-30-2023", "01-01-20x4"};
  int number = 0;
  for (const std::string& date : bad_dates) {
    ++number;
    home_.Write(AdvertFile(1, number), Advert(date, number, "Odd " + std::to_string(number)));
  }
  // The date here is readable and long past, so this advert would go if the date were judged
  // before the number of lines.
  home_.Write(AdvertFile(1, 6), "01-01-2000\r\n6\r\nNET MENDER\r\n");  // too short
  fs::create_symlink("/etc/passwd", home_.path() / AdvertFile(1, 7));
  const std::vector<std::string> all = Left();

  // A limit of 0 days is the strictest one: whatever is readable and dated before today goes. What
  // stays therefore stays because it could not be judged, not because it was too young.
  const ExpiryResult result = Expire(0, false);
  EXPECT_EQ(result.removed, 0u);
  // Five bad dates, one advert that is too short and one symbolic link.
  EXPECT_EQ(result.reported, 7u);
  EXPECT_EQ(Left(), all);
  const std::string report = report_.str();
  for (const std::string& date : bad_dates) {
    EXPECT_THAT(report, HasSubstr("its date \"" + date + "\" is not a date (MM-DD-YYYY); kept"));
  }
  EXPECT_THAT(report, HasSubstr("_001_006.ADD: too short to be an advert"));
  EXPECT_THAT(report, HasSubstr("_001_007.ADD: a symbolic link, not an advert: not read; kept"));
}

TEST_F(Expiry, TheProgramSaysWhatItDidAndExitsOneOnlyForWhatItCouldNotJudge) {
  // The program reads the real clock, so the advert meant to stay has to carry the real date.
  const std::string today = testing::TodayAsTheDoorWritesIt();
  home_.Write(AdvertFile(1, 1), Advert("01-01-2000", 1, "Old"));
  home_.Write(AdvertFile(1, 2), Advert(today, 2, "New"));
  testing::ToolRun run = testing::RunTool({"--home=" + home_.str(), "--expire-adverts=365"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "removed " + (home_.path() / AdvertFile(1, 1)).string() +
                         " (area 1, advert 1, posted 01-01-2000 by NET MENDER: Old)\n"
                         "1 advert removed, 1 kept.\n");
  EXPECT_THAT(Left(), ElementsAre("_001_002.ADD"));

  home_.Write(AdvertFile(1, 3), Advert("00-00-0000", 3, "Odd"));
  // Today's advert is 0 days old, which is not more than 0, so it counts as kept even at this
  // limit. The unreadable date alone turns the exit status to 1, in a dry run too.
  run = testing::RunTool({"--home=" + home_.str(), "--expire-adverts=0", "--dry-run"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr("_001_003.ADD: its date \"00-00-0000\" is not a date"));
  EXPECT_THAT(run.out, HasSubstr("0 adverts to remove, 1 kept, 1 kept that could not be judged"));

  // Not a home: no configuration to find its adverts by.
  fs::remove(home_.path() / "HGP-CONF.CFG");
  run = testing::RunTool({"--home=" + home_.str(), "--expire-adverts=30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("HGP-CONF.CFG missing or empty"));
}

// Sixteen doors browse the area to its end, again and again, while the program expires
// half of its adverts: no call ends on an error, and only the stale adverts are gone.
TEST_F(Expiry, SixteenDoorsBrowsingWhileItRunsSeeNoErrorAndLoseOnlyTheStaleAdverts) {
  constexpr int kNodes = 16;
  constexpr int kAdverts = 120;
  home_.Write("HGPAREAS.CFG", "For Sale\r\n");
  const std::string today = testing::TodayAsTheDoorWritesIt();
  // The file name and exact bytes of each advert that must survive, compared whole at the end.
  std::map<std::string, std::string> fresh;
  for (int number = 1; number <= kAdverts; ++number) {
    // Odd numbers are stale and even ones fresh, so 60 of the 120 go, and a door paging through
    // the area meets removed files next to ones that stay.
    const bool stale = number % 2 == 1;
    const std::string bytes =
        Advert(stale ? "01-01-2000" : today, number, "Item " + std::to_string(number));
    home_.Write(AdvertFile(1, number), bytes);
    if (!stale) fresh[AdvertFile(1, number).substr(5)] = bytes;
  }
  testing::BoardCalls board(home_, HGP_PROGRAM);
  std::vector<testing::DoorProcess> doors;
  // All the doors are started before the first thread, because the threads hold references into
  // this vector and its growth would move the elements under them.
  for (int node = 0; node < kNodes; ++node) {
    const std::string name = "Caller " + std::to_string(10 + node);
    doors.push_back(board.Start({.name = name, .alias = name}));
  }
  // Each thread writes the slot of its own node and the main thread reads them after the joins, so
  // no lock is needed; the shared view count is atomic instead.
  std::vector<std::string> failures(kNodes);
  std::atomic<int> views{0};
  std::vector<std::thread> browsing;
  for (int node = 0; node < kNodes; ++node) {
    browsing.emplace_back([&, node] {
      testing::DoorProcess& door = doors[node];
      // Notes the first text that did not come and answers false, on which the caller's thread
      // returns and leaves the verdict to the main thread.
      const auto expect = [&](std::string_view text) {
        if (!door.ReadUntil(text)) failures[node] = "no \"" + std::string(text) + "\"";
        return failures[node].empty();
      };
      if (!expect("Enter: ")) return;
      door.Send("\r");
      if (!expect("Press [ENTER] To Continue: ")) return;
      door.Send("\r");
      for (int round = 0; round < 3; ++round) {
        if (!expect("1.41.")) return;
        door.Send("v");
        if (!expect("Select Area: ")) return;
        door.Send("1\r");
        for (;;) {
          // The answer is the index of the text that came: 0 is an advert on screen, 1 the end of
          // the area, 2 an error. Nothing at all means the door stopped answering.
          const auto seen = door.ReadUntilAny(
              {"(S/Q) Quit To Main Menu: ", "Press Enter To Continue: ", "Error Code"});
          if (!seen || *seen == 2) {
            failures[node] = seen ? "an error code" : "neither an advert nor the end";
            return;
          }
          if (*seen == 1) break;
          ++views;
          door.Send("n");
        }
        // Enter answers the prompt at the area's end and brings back the main menu, whose "1.41."
        // the next round waits for.
        door.Send("\r");
      }
      door.HangUp();
    });
  }
  // Under way: the first doors are browsing.
  ASSERT_TRUE(testing::WaitFor([&] { return views > 3 * kNodes; }));
  const testing::ToolRun run = testing::RunTool({"--home=" + home_.str(), "--expire-adverts=30"});
  // The joins come before any check, since the threads are still writing failures and reading from
  // the doors until then.
  for (std::thread& thread : browsing) thread.join();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("60 adverts removed, 60 kept."));
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(failures[node], "") << "node " << node << ": " << doors[node].received()
                                  << doors[node].ErrorOutput();
    EXPECT_EQ(doors[node].WaitForExit(), 0);
    EXPECT_THAT(doors[node].received(), ::testing::Not(HasSubstr("Error Code")));
  }
  // Bytes are compared as well as names, so a fresh advert that was cut short or rewritten fails
  // the test just as a missing one does.
  std::map<std::string, std::string> left;
  for (const std::string& name : Left()) left[name] = home_.Read("ADDS/" + name);
  EXPECT_EQ(left, fresh);
  EXPECT_EQ(testing::LinesOf(home_.Read("!EXPIRED.LOG")).size(), 60u);
}

}  // namespace
}  // namespace hgp::tools
