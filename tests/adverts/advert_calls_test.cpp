// Adverts through the door's own program, as a board runs it: callers on a socket line
// whose terminal is libvterm, several doors at once on one home, and a home on a disk
// that is full. What the files hold afterwards is read from the disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::adverts {
namespace {

namespace fs = std::filesystem;
using testing::DoorProcess;
using testing::FileNames;
using ::testing::HasSubstr;
using testing::LeaveByQ;
using ::testing::MatchesRegex;
using testing::Steps;
using testing::TempDirectory;

// Runs the built door program in child processes and checks both what the caller receives and what
// the home directory holds afterwards. The fixture makes one home, Start gives each door a node
// directory and drop file of its own, and the static helpers drive a session by waiting for a text
// before typing the answer to it. The tests with many doors bring all of them to the same question
// first, and only then send the deciding key to each. The full-disk fixture mounts a small tmpfs
// over the home before filling in the home's files, and its test uses up the space later.
constexpr std::string_view kBrowsePrompt = "(S/Q) Quit To Main Menu: ";
constexpr std::string_view kNumberQuestion = "Enter Number Of Advert To Delete (Eg: 01): ";
constexpr std::string_view kDenied = "You Do Not Own This Advert. Delete Access Is Denied.";

// Splits at CR LF pairs only; a bare CR or LF stays inside its line. A tail without its CR LF is
// kept and marked: "a\r\nb" gives "a" and "b<no CR LF>", so a line cut short cannot pass for a
// whole one. Empty input gives no lines.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // After a final CR LF `start` equals the size, and no empty line is added for the end of the
  // file.
  if (start != bytes.size()) lines.push_back(bytes.substr(start) + "<no CR LF>");
  return lines;
}

// Nodes at once, where a test lets doors meet.
constexpr int kNodes = 16;

// A home as the sysop leaves it, with two areas, on `root` (a fresh directory by default).
class AdvertCalls : public ::testing::Test {
 protected:
  // The order of the two names sets the area numbers: adverts in For Sale are files _001_NNN.ADD,
  // those in Wanted _002_NNN.ADD.
  void MakeHome(const TempDirectory& home) {
    testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
    home.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  }
  void SetUp() override { MakeHome(home_); }

  // A door for the caller `name` (alias `alias`), started from a node directory of its own.
  DoorProcess Start(const std::string& name, const std::string& alias) {
    return board_.Start({.name = name, .alias = alias});
  }
  // Through the start-up screen's prompt and the mail scan to the menu.
  static void ReachMenu(DoorProcess& door) {
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: "))
        << door.received() << door.ErrorOutput();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("1.41.")) << door.received() << door.ErrorOutput();
  }
  // Someone else's advert 1 in area 1, and the board's kNodes callers each at the question
  // of which advert to delete, about to be refused it.
  void CallersAtTheNumberQuestion(std::vector<DoorProcess>& doors) {
    home_.Write("ADDS/_001_001.ADD",
                "05-01-2024\r\n1\r\nSOMEONE ELSE\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n");
    for (int node = 0; node < kNodes; ++node) {
      const std::string name = "Caller " + std::to_string(10 + node);
      doors.push_back(Start(name, name));
      ReachMenu(doors.back());
      Steps(doors.back(), {{"", "d"}, {"Select Area: ", "1\r"}});
      ASSERT_TRUE(doors.back().ReadUntil(kNumberQuestion));
    }
  }
  std::string Log() {
    return fs::exists(home_.path() / "!BADPASS.LOG") ? home_.Read("!BADPASS.LOG") : "";
  }

  TempDirectory home_;
  testing::BoardCalls board_{home_, HGP_PROGRAM};
};

TEST_F(AdvertCalls, ACallerPostsBrowsesAndDeletesByNumberAndAnotherIsRefusedAndLogged) {
  {
    DoorProcess jane = Start("Jane Doe", "Jane");
    ReachMenu(jane);
    Steps(jane, {{"", "a"},
                 {"Select Area: ", "2\r"},
                 {"Name Of Item...: ", "Sofa, large\r"},
                 {"Price Of Item..: ", "$25 ONO\r"},
                 {"Line 01/10: ", "Blue, three seats.\r"},
                 {"Line 02/10: ", "\r"}});
    ASSERT_TRUE(jane.ReadUntil("Advert Saved!")) << jane.received();
    ASSERT_TRUE(fs::exists(home_.path() / "ADDS/_002_001.ADD"));
    const std::string date = testing::TodayAsTheDoorWritesIt();
    EXPECT_EQ(home_.Read("ADDS/_002_001.ADD"),
              date + "\r\n1\r\nJANE\r\n001\r\nSofa, large\r\n$25 ONO\r\nBlue, three seats.\r\n");

    // The browse, as the caller's terminal shows it.
    Steps(jane, {{"1.41.", "v"}, {"Select Area: ", "2\r"}});
    jane.Mark();
    const size_t from = jane.received().size();
    ASSERT_TRUE(jane.ReadUntil(kBrowsePrompt)) << jane.received();
    testing::CallerTerminal terminal;
    terminal.Feed(jane.received().substr(from));
    EXPECT_EQ(terminal.Text(1, 1, 24), "#1 <-- Advert ID Number.");
    EXPECT_EQ(terminal.At(1, 80).background, 7) << "the bar over the first row";
    EXPECT_EQ(terminal.Text(2, 1, 26), "Date Posted...: " + date);
    EXPECT_EQ(terminal.At(2, 1).foreground, 10);
    EXPECT_EQ(terminal.Text(3, 1, 20), "Users Alias...: JANE");
    EXPECT_EQ(terminal.Text(4, 1, 27), "Name Of Item..: Sofa, large");
    EXPECT_EQ(terminal.Text(5, 1, 23), "Price Of Item.: $25 ONO");
    EXPECT_EQ(terminal.Text(6, 1, 19), "Advert Information:");
    EXPECT_EQ(terminal.At(6, 80).background, 1);
    EXPECT_EQ(terminal.Text(7, 1, 18), "Blue, three seats.");
    EXPECT_THAT(terminal.Row(9), ::testing::StartsWith("(R) Reply To Advert, (N) Next Advert"));
    Steps(jane, {{"", "n"}, {"Press Enter To Continue: ", " "}});
    LeaveByQ(jane);
  }
  {
    DoorProcess john = Start("John Roe", "John");
    ReachMenu(john);
    Steps(john, {{"", "d"}, {"Select Area: ", "2\r"}, {kNumberQuestion, "1\r"}});
    ASSERT_TRUE(john.ReadUntil(kDenied)) << john.received();
    LeaveByQ(john);
    EXPECT_TRUE(fs::exists(home_.path() / "ADDS/_002_001.ADD")) << "still there";
    EXPECT_THAT(Log(), MatchesRegex("John Roe [0-2][0-9]:[0-5][0-9]:[0-5][0-9] " +
                                    std::string("[01][0-9]-[0-3][0-9]-20[0-9][0-9]") +
                                    " User Attempted To Delete Advert\\.\r\n"));
  }
  {
    DoorProcess jane = Start("Jane Doe", "Jane");
    ReachMenu(jane);
    Steps(jane, {{"", "d"}, {"Select Area: ", "2\r"}, {kNumberQuestion, "01\r"}});
    ASSERT_TRUE(jane.ReadUntil("Advert Deleted!")) << jane.received();
    LeaveByQ(jane);
    EXPECT_THAT(FileNames(home_.path() / "ADDS"), ::testing::IsEmpty());
    EXPECT_EQ(CrLfLines(Log()).size(), 1u) << "the owner's delete logs nothing";
  }
}

// Sixteen doors at the question before the one that saves, or that refuses, and then
// the caller of every one answering at the same moment.

TEST_F(AdvertCalls, SixteenDoorsPostingIntoOneAreaAtOnceLeaveSixteenWholeAdverts) {
  std::vector<DoorProcess> doors;
  for (int node = 0; node < kNodes; ++node) {
    const std::string name = "Caller " + std::to_string(10 + node);
    doors.push_back(Start(name, name));
    ReachMenu(doors.back());
    Steps(doors.back(), {{"", "a"},
                         {"Select Area: ", "1\r"},
                         {"Name Of Item...: ", "Item " + std::to_string(10 + node) + "\r"},
                         {"Price Of Item..: ", "5\r"},
                         {"Line 01/10: ", std::string(59, 'x') + "\r"}});
    ASSERT_TRUE(doors.back().ReadUntil("Line 02/10: "));
  }
  for (DoorProcess& door : doors) door.Send("\r");
  for (DoorProcess& door : doors) {
    ASSERT_TRUE(door.ReadUntil("Advert Saved!")) << door.received() << door.ErrorOutput();
  }
  for (DoorProcess& door : doors) door.HangUp();
  for (DoorProcess& door : doors) EXPECT_EQ(door.WaitForExit(), 0);
  std::vector<std::string> expected_names;
  for (int number = 1; number <= kNodes; ++number) {
    expected_names.push_back("_001_0" + std::string(number < 10 ? "0" : "") +
                             std::to_string(number) + ".ADD");
  }
  EXPECT_EQ(FileNames(home_.path() / "ADDS"), expected_names)
      << "no number twice, no temporary left";
  std::set<std::string> items;
  for (int number = 1; number <= kNodes; ++number) {
    const std::vector<std::string> lines =
        CrLfLines(home_.Read("ADDS/" + expected_names[number - 1]));
    ASSERT_EQ(lines.size(), 7u) << expected_names[number - 1];
    EXPECT_EQ(lines[1], std::to_string(number));
    EXPECT_EQ(lines[2], "CALLER " + lines[4].substr(5)) << "its own poster's advert, whole";
    EXPECT_EQ(lines[5], "$5");
    EXPECT_EQ(lines[6], std::string(59, 'x'));
    items.insert(lines[4]);
  }
  EXPECT_EQ(items.size(), static_cast<size_t>(kNodes)) << "every caller's advert is there";
}

TEST_F(AdvertCalls, SixteenRefusalsAtOnceLeaveSixteenWholeLogLines) {
  std::vector<DoorProcess> doors;
  ASSERT_NO_FATAL_FAILURE(CallersAtTheNumberQuestion(doors));
  for (DoorProcess& door : doors) door.Send("1\r");
  for (DoorProcess& door : doors) {
    ASSERT_TRUE(door.ReadUntil(kDenied)) << door.received() << door.ErrorOutput();
  }
  for (DoorProcess& door : doors) door.HangUp();
  for (DoorProcess& door : doors) EXPECT_EQ(door.WaitForExit(), 0);
  const std::string log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  std::set<std::string> callers;
  for (const std::string& line : CrLfLines(log)) {
    EXPECT_THAT(line, MatchesRegex("Caller [0-9]+ [0-9:]{8} [0-9-]{10} User Attempted To Delete "
                                   "Advert\\."));
    callers.insert(line.substr(0, line.find(' ', 7)));
  }
  EXPECT_EQ(CrLfLines(log).size(), static_cast<size_t>(kNodes));
  EXPECT_EQ(callers.size(), static_cast<size_t>(kNodes));
  EXPECT_TRUE(fs::exists(home_.path() / "ADDS/_001_001.ADD"));
}

// A small tmpfs of this test's own, in a mount namespace that only it and the doors it
// starts can see, so nothing outlives the test whatever happens to it.
class SmallDisk {
 public:
  // Does not throw: a failed step leaves its reason in error(), so the fixture can skip the test
  // where the process lacks the rights to mount. The mounts are made private before the tmpfs is
  // added, as a shared mount would pass it on to the rest of the system.
  explicit SmallDisk(const fs::path& at) : at_(at) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    // The new file system hides whatever the directory held before, so the home's files must be
    // written after this.
    if (mount("haggleport-test", at.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    // A lazy unmount detaches the disk at once even if some process still has a file open on it.
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  const std::string& error() const { return error_; }
  // Takes up every byte still free, to the last page.
  void Fill() const {
    std::ofstream filler(at_ / "FILLER.BIN", std::ios::binary);
    // Whole pages first, for speed, each flushed so that a full disk shows at the write that met
    // it.
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    // The failed write leaves the stream in an error state, in which it would refuse the single
    // bytes that follow.
    filler.clear();
    while (filler.write("f", 1) && filler.flush()) {
    }
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

// The home itself on the small disk, which the test fills once the caller is in.
class AdvertCallsOnAFullDisk : public AdvertCalls {
 protected:
  // Does not call the base SetUp, which would make the home under the mount point, where the mount
  // hides it. The skip also keeps the test body from running.
  void SetUp() override {
    disk_.emplace(home_.path());
    if (!disk_->error().empty()) GTEST_SKIP() << disk_->error();
    MakeHome(home_);
  }
  // Members of this class are destroyed before those of its base, so the unmount comes before the
  // temporary directory is removed.
  std::optional<SmallDisk> disk_;  // let go before the home's directory
};

TEST_F(AdvertCallsOnAFullDisk, AnAdvertThatDoesNotFitIsErrorCode61AndLeavesNothing) {
  DoorProcess jane = Start("Jane Doe", "Jane");
  ReachMenu(jane);
  disk_->Fill();
  Steps(jane, {{"", "a"},
               {"Select Area: ", "1\r"},
               {"Name Of Item...: ", "Sofa\r"},
               {"Price Of Item..: ", "25\r"},
               {"Line 01/10: ", "Blue, three seats, some wear on the arms.\r"},
               {"Line 02/10: ", "\r"},
               {"Press Enter To Continue: ", "\r"}});
  EXPECT_EQ(jane.WaitForExit(), 0) << jane.ErrorOutput();
  testing::CallerTerminal terminal;
  terminal.Feed(jane.received());
  EXPECT_THAT(terminal.AllRows(), HasSubstr("Error Code: 61")) << terminal.AllRows();
  EXPECT_THAT(jane.received(), ::testing::Not(HasSubstr("Saving Advert...")));
  EXPECT_THAT(FileNames(home_.path() / "ADDS"), ::testing::IsEmpty())
      << "no advert, not part of one";
}

// The log on a disk that fills while sixteen refusals append to it at once: the room left
// in the log's last page takes three lines, and the fourth only in part. Each refusal
// leaves a whole line or nothing (Error Code 61 for its caller), and no line, its own or
// another node's, is cut.
TEST_F(AdvertCallsOnAFullDisk, SixteenRefusalsAsTheDiskFillsLeaveOnlyWholeLines) {
  // A refusal's line: "Caller NN HH:MM:SS MM-DD-YYYY User Attempted To Delete Advert." and CR LF.
  constexpr size_t kLine = 63;
  constexpr size_t kRoom = 3 * kLine + kLine / 2;
  const std::string earlier = "Earlier " + std::string(4096 - kRoom - 10, '-') + "\r\n";
  home_.Write("!BADPASS.LOG", earlier);
  std::vector<DoorProcess> doors;
  ASSERT_NO_FATAL_FAILURE(CallersAtTheNumberQuestion(doors));
  disk_->Fill();
  for (DoorProcess& door : doors) door.Send("1\r");
  int denied = 0, disk_full = 0;
  for (DoorProcess& door : doors) {
    const std::optional<size_t> seen = door.ReadUntilAny({kDenied, "Error Code: 61"});
    ASSERT_TRUE(seen) << door.received() << door.ErrorOutput();
    ++(*seen == 0 ? denied : disk_full);
  }
  for (DoorProcess& door : doors) door.HangUp();
  for (DoorProcess& door : doors) EXPECT_EQ(door.WaitForExit(), 0);

  const std::string log = Log();
  ASSERT_EQ(log.substr(0, earlier.size()), earlier) << "the line that was there is untouched";
  const std::vector<std::string> added = CrLfLines(log.substr(earlier.size()));
  EXPECT_EQ(added.size(), 3u) << log;
  EXPECT_EQ(denied, 3) << "a caller told of the refusal has its line in the log";
  EXPECT_EQ(disk_full, kNodes - 3);
  std::set<std::string> callers;
  for (const std::string& line : added) {
    EXPECT_THAT(line, MatchesRegex("Caller [0-9]+ [0-9:]{8} [0-9-]{10} User Attempted To Delete "
                                   "Advert\\."));
    callers.insert(line.substr(0, line.find(' ', 7)));
  }
  EXPECT_EQ(callers.size(), added.size()) << "each line its own caller's";
}

}  // namespace
}  // namespace hgp::adverts
