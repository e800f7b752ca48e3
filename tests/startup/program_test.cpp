// The real haggleport program as a board runs it: no terminal, a clean environment,
// the caller on a socket it inherits. Every run has a deadline, so nothing hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/text.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

namespace hgp::startup {
namespace {

using Clock = std::chrono::steady_clock;
using platform::UpperCase;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using testing::MakeConfiguredHome;
using ::testing::Not;
using testing::TempDirectory;

constexpr std::chrono::seconds kLimit{10};

// One run of the program with `arguments` after --console=none, no line, and a clean
// environment.
DoorProcess RunProgram(std::vector<std::string> arguments) {
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = std::move(arguments);
  start.line = testing::LineKind::kNone;
  start.clean_environment = true;
  return DoorProcess::Start(start);
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Program, AMissingOrUnrecognisedDropFileGetsTheErrorScreenOnStderr) {
  TempDirectory temp;
  std::filesystem::create_directory(temp.path() / "door.sys");
  const std::vector<std::string> drop_files = {"/nowhere/CALLINFO.BBS",
                                               (temp.path() / "door.sys").string()};
  for (const std::string& drop_file : drop_files) {
    DoorProcess door = RunProgram({drop_file});
    ASSERT_EQ(door.WaitForExit(kLimit), 0) << drop_file;
    EXPECT_EQ(door.StandardOutput(), "") << drop_file;
    EXPECT_THAT(door.ErrorOutput(), HasSubstr("\nERROR - File Not Found: " + UpperCase(drop_file) +
                                              " or BBS type not recognized.\n"));
    EXPECT_THAT(door.ErrorOutput(), Not(HasSubstr("\x1b")))
        << "plain text when stderr is no terminal";
  }
}

TEST(Program, AHomeThatCannotBeEnteredIsOneLineOnStderr) {
  DoorProcess door = RunProgram({"--home=/does/not/exist", "DOOR.SYS"});
  ASSERT_EQ(door.WaitForExit(kLimit), 0);
  EXPECT_EQ(door.StandardOutput(), "");
  EXPECT_EQ(LineCount(door.ErrorOutput()), 1u) << door.ErrorOutput();
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("/does/not/exist"));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("--home"));
}

TEST(Program, ALineThatCannotBeOpenedIsOneLineNamingItAndItsOption) {
  TempDirectory home;
  home.Write("DOOR.SYS", testing::DoorSysFile());
  close(99);  // the handle is closed in the child too
  DoorProcess door = RunProgram({"--line=socket:99", "--home=" + home.str(), "DOOR.SYS"});
  ASSERT_EQ(door.WaitForExit(kLimit), 0);
  EXPECT_EQ(door.StandardOutput(), "");
  EXPECT_EQ(LineCount(door.ErrorOutput()), 1u) << door.ErrorOutput();
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("socket:99"));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("--line"));
}

// Without a drop file every caller would be the same "Unknown Name": a start without one
// is a call only for a sysop at a terminal. On any other line the caller gets one plain
// line and the sysop the reason, and no call is made.
TEST(Program, NoDropFileOnACallersLineRefusesTheCall) {
  TempDirectory home;
  MakeConfiguredHome(home, std::filesystem::path(HGP_SOURCE_DIR) / "screens");
  constexpr std::string_view kNotSetUp =
      "This door is not set up on this board yet: please tell the sysop.\r\n";
  {
    DoorStart start;  // --line=socket:N, no drop file
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home.str()};
    start.clean_environment = true;
    DoorProcess door = DoorProcess::Start(start);
    EXPECT_EQ(door.WaitForExit(kLimit), 0);
    EXPECT_TRUE(door.ReadToEnd(kLimit));
    EXPECT_EQ(door.received(), kNotSetUp);
    EXPECT_THAT(door.ErrorOutput(), HasSubstr("no drop file was given"));
    EXPECT_THAT(door.ErrorOutput(), HasSubstr("socket:"));
  }
  {
    // No --line, standard input not a terminal (a board's pipe or /dev/null).
    DoorProcess door = RunProgram({"--home=" + home.str()});
    EXPECT_EQ(door.WaitForExit(kLimit), 0);
    EXPECT_EQ(door.StandardOutput(), kNotSetUp);
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "HGPUSERS.INF")) << "nobody was registered";
}

// Every way out of the program but --make-home's own refusals is exit status 0, so the
// board always takes its caller back: the sysop's commands, a bad option, and a screen
// file to preview that would never end or never come (a device, a FIFO), which is
// refused at once instead of read without end.
TEST(Program, EveryWayOutIsStatusZero) {
  TempDirectory temp;
  ASSERT_EQ(::mkfifo((temp.path() / "FIFO.ANS").c_str(), 0666), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string on_stdout;
    std::string on_stderr;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: haggleport", ""},
      {{"--version"}, "haggleport 1.41\n", ""},
      {{"--bogus"}, "", "unknown option --bogus"},
      {{"--preview=/dev/zero"}, "", "cannot read the screen file /dev/zero"},
      {{"--preview=" + (temp.path() / "FIFO.ANS").string()}, "", "not a regular file"},
      {{"--preview=/nowhere/MENU.ANS"}, "", "cannot read the screen file /nowhere/MENU.ANS"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    DoorProcess door = RunProgram(c.arguments);
    EXPECT_EQ(door.WaitForExit(kLimit), 0) << shown << ", status " << door.wait_status();
    EXPECT_THAT(door.StandardOutput(), HasSubstr(c.on_stdout)) << shown;
    EXPECT_THAT(door.ErrorOutput(), HasSubstr(c.on_stderr)) << shown;
  }
}

TEST(Program, PreviewInCellsGivesEveryCellAndTheCursor) {
  TempDirectory temp;
  // Bright red A B, then a grey C on blue on the next row; the last line gets CR LF.
  temp.Write("TINY.ANS", "\x1b[1;31mAB\r\n\x1b[0;44mC");
  DoorProcess door =
      RunProgram({"--preview", (temp.path() / "TINY.ANS").string(), "--preview-format=cells"});
  ASSERT_EQ(door.WaitForExit(kLimit), 0);
  EXPECT_EQ(door.ErrorOutput(), "");
  std::vector<std::string> lines;
  std::istringstream out(door.StandardOutput());
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 26u);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(lines[row].size(), 320u) << "row " << row + 1;
  EXPECT_EQ(lines[0].substr(0, 12), "410C420C2007");  // A, B bright red; then blank grey
  EXPECT_EQ(lines[1].substr(0, 8), "43172007") << "C grey on blue";
  EXPECT_EQ(lines[24].substr(0, 4), "2007");
  EXPECT_EQ(lines[25], "cursor 3 1 attribute 17");
}

// A home as a sysop sets it up: the configuration, the mail directory and the door's
// own screens; the caller on a socket the door inherits.
class SocketCall : public ::testing::Test {
 protected:
  SocketCall() {
    home_.Write("HGP-CONF.CFG", UpperCase(home_.str()) + "\r\nJOHN SMITH\r\n\r\n");
    std::filesystem::create_directory(home_.path() / "MESSAGES");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(HGP_SOURCE_DIR) + "/screens")) {
      if (entry.path().extension() == ".ANS") {
        std::filesystem::copy_file(entry.path(), home_.path() / entry.path().filename());
      }
    }
    home_.Write("DOOR.SYS", testing::DoorSysFile());
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
    start.clean_environment = true;
    door_.emplace(DoorProcess::Start(start));
  }

  // Reads what the door sends until `text` has come; false when it does not come in time.
  bool ReadUntil(std::string_view text) { return door_->ReadUntil(text, kLimit); }
  void Type(std::string_view keys) { door_->Send(keys); }
  // The time from `since` until the door has ended, and its status.
  std::pair<std::optional<int>, double> EndsAfter(Clock::time_point since) {
    const std::optional<int> status = door_->WaitForExit(kLimit);
    const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
    ::testing::Test::RecordProperty("seconds_to_end", std::to_string(seconds));
    return {status, seconds};
  }
  const std::string& received() const { return door_->received(); }

  static constexpr std::string_view kMailScanEnd = "Press [ENTER] To Continue: ";
  static constexpr std::string_view kMenuDrawn = "\x1b[8;37H1.41.";
  TempDirectory home_;
  std::optional<DoorProcess> door_;
};

TEST_F(SocketCall, ACallerReachesTheMenuAndLeavesWithQ) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received();  // the start-up screen
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMailScanEnd)) << received();
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received();
  Type("q");
  ASSERT_TRUE(ReadUntil("Enter: ")) << received();  // the exit screen
  Type("\r");
  ASSERT_TRUE(ReadUntil("Please Wait While The BBS Reloads")) << received();
  EXPECT_EQ(door_->WaitForExit(kLimit), 0);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Jane Doe\r\n1\r\n");
  EXPECT_EQ(door_->StandardOutput(), "");
}

TEST_F(SocketCall, TheBoardStoppingTheDoorAtTheMenuEndsItAtOnce) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received();
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMailScanEnd)) << received();
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received();
  const auto asked = Clock::now();
  ASSERT_EQ(kill(door_->pid(), SIGTERM), 0);
  const auto [status, seconds] = EndsAfter(asked);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.0);
}

TEST_F(SocketCall, ACallerWhoHangsUpAtAPromptFreesTheNode) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received();
  const auto hung_up = Clock::now();
  door_->HangUp();
  const auto [status, seconds] = EndsAfter(hung_up);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.5) << "the kit's one-second notice, and no more";
}

TEST_F(SocketCall, ACallerWhoHangsUpAtTheMenuFreesTheNode) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received();
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMailScanEnd)) << received();
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received();
  const auto hung_up = Clock::now();
  door_->HangUp();
  const auto [status, seconds] = EndsAfter(hung_up);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.5) << "the kit's one-second notice, and no more";
}

}  // namespace
}  // namespace hgp::startup
