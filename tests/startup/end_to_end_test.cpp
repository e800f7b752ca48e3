// Whole calls through the door's own program, as a BBS starts it: a socket pair for the
// caller's line, a scripted caller at the other end whose terminal is libvterm, and the
// files the door leaves in its home directory afterwards.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform/caller_terminal.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

namespace {

namespace fs = std::filesystem;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::TempDirectory;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kCallerName[] = "Corporal Clegg";
constexpr char kSysopAnswer[] = "harbour master";
constexpr char kPleaseWait[] = " Please Wait While The BBS Reloads...";

// The caller's terminal: 80 by 25, eight-bit bytes, one that leaves the cursor where it
// was on a clear screen (the door homes it itself).
class CallerTerminal : public hgp::testing::CallerTerminal {
 public:
  CallerTerminal()
      : hgp::testing::CallerTerminal(
            {.high_bytes = hgp::testing::CallerTerminal::HighBytes::kRaw}) {}
  int Background(int row, int column) const { return At(row, column).background; }
  int Foreground(int row, int column) const { return At(row, column).foreground; }
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class EndToEnd : public ::testing::Test {
 protected:
  void WriteDropFile(const std::string& file, const std::string& name) {
    home_.Write(file, hgp::testing::WithCallerName(hgp::testing::CorpusDoorSys(), name));
  }
  void CopyScreens() {
    for (const auto& entry : fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "screens")) {
      if (entry.path().extension() == ".ANS") {
        fs::copy_file(entry.path(), home_.path() / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
  }
  // The two lines a hand-made configuration needs, and the mail directory.
  void WriteConfig(const std::string& door_path) {
    home_.Write("HGP-CONF.CFG", door_path + "\r\n" + Upper(kSysopAnswer) + "\r\n");
    fs::create_directory(home_.path() / "MESSAGES");
  }
  DoorStart Door(const std::string& drop_file = "DOOR.SYS") const {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home_.str(), drop_file};
    return start;
  }

  // The first start's dialogue, answered as the sysop would; the door must leave by the
  // exit screen. What the caller saw is in `terminal`.
  void AnswerSetUp(DoorProcess& door, CallerTerminal& terminal) {
    ASSERT_TRUE(door.ReadUntil("(EG: C:\\RA\\HGPORT):")) << door.received();
    door.Send(home_.str() + "\r");
    ASSERT_TRUE(door.ReadUntil("SysOp's Name As If Logged Into This Door: ")) << door.received();
    door.Send(std::string(kSysopAnswer) + "\r");
    ASSERT_TRUE(door.ReadUntil(kPleaseWait)) << door.received();
    EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
    terminal.Feed(door.received());
  }

  // What the set-up must leave behind, whoever ran it.
  void ExpectConfigured() {
    EXPECT_EQ(home_.Read("HGP-CONF.CFG"), Upper(home_.str()) + "\r\n" + Upper(kSysopAnswer) +
                                              "\r\n\r\n"
                                              "Line 1: Path To Haggleport Version 1.41\r\n"
                                              "Line 2: SysOp's Full Name For Password Override\r\n"
                                              "Line 3: [Blank]\r\n");
    EXPECT_TRUE(fs::is_directory(home_.path() / "MESSAGES"));
    EXPECT_TRUE(fs::is_directory(home_.path() / "ADDS"));
  }

  // From the start-up screen's invisible prompt, past the mail scan, to the menu drawn.
  static void ReachMenu(DoorProcess& door) {
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ")) << door.received();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("1.41.")) << door.received() << door.ErrorOutput();
  }
  // Q at the menu, Enter at the exit screen's prompt, and out.
  static void LeaveByQ(DoorProcess& door) {
    door.Send("q");
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil(kPleaseWait)) << door.received();
    EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
  }

  TempDirectory home_;
  TempDirectory program_copy_;  // a copy of the door that an ordinary user may run
};

TEST_F(EndToEnd, FirstStartInAnEmptyHomeRunsTheSetUpAndWritesTheConfiguration) {
  WriteDropFile("DOOR.SYS", kCallerName);
  const bool root_screen_there = fs::exists("/HGP-CONF.ANS");
  DoorProcess door = DoorProcess::Start(Door());
  CallerTerminal terminal;
  AnswerSetUp(door, terminal);
  ExpectConfigured();
  // The set-up screen is looked for at the root of the drive; looking must not make it.
  EXPECT_EQ(fs::exists("/HGP-CONF.ANS"), root_screen_there);
  EXPECT_THAT(door.received(), HasSubstr("File Not Found: \\HGP-CONF.ANS"));
  // The set-up ends as every orderly call does, and registers nobody.
  EXPECT_EQ(terminal.Row(2), " Haggleport Version 1.41." + std::string(55, ' '));
  EXPECT_THAT(terminal.Row(4), HasSubstr(kPleaseWait));
  EXPECT_FALSE(fs::exists(home_.path() / "HGPUSERS.INF"));
}

TEST_F(EndToEnd, NextStartRegistersTheCallerShowsTheMenuAndLeavesOnQ) {
  WriteDropFile("DOOR.SYS", kCallerName);
  {
    DoorProcess setup = DoorProcess::Start(Door());
    CallerTerminal ignored;
    AnswerSetUp(setup, ignored);
  }
  CopyScreens();

  DoorProcess door = DoorProcess::Start(Door());
  ReachMenu(door);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), std::string(kCallerName) + "\r\n1\r\n");
  CallerTerminal terminal;
  terminal.Feed(door.received());
  const size_t fed = door.received().size();
  EXPECT_EQ(terminal.Text(8, 37, 5), "1.41.") << terminal.AllRows();
  for (int column = 37; column < 42; ++column) {
    EXPECT_EQ(terminal.Background(8, column), 1) << "column " << column;
    EXPECT_EQ(terminal.Foreground(8, column), 10) << "column " << column;
  }
  // Not the sysop: no note on row 20.
  EXPECT_THAT(terminal.Row(20), Not(HasSubstr("SysOp Mode")));

  door.Mark();
  LeaveByQ(door);
  terminal.Feed(door.received().substr(fed));
  EXPECT_EQ(terminal.Row(2), " Haggleport Version 1.41." + std::string(55, ' '))
      << terminal.AllRows();
  EXPECT_THAT(terminal.Row(4), HasSubstr(kPleaseWait));
  // A known caller keeps the number and adds nothing.
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), std::string(kCallerName) + "\r\n1\r\n");
}

TEST_F(EndToEnd, AHomeDirectoryThatIsGoneEndsInErrorCode76) {
  WriteDropFile("DOOR.SYS", kCallerName);
  WriteConfig((home_.path() / "NOT-THERE").string());
  CopyScreens();
  DoorProcess door = DoorProcess::Start(Door());
  ASSERT_TRUE(door.ReadUntil("Press Enter To Continue: ")) << door.received();
  door.Send("\r");
  EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
  CallerTerminal terminal;
  terminal.Feed(door.received());
  EXPECT_THAT(terminal.AllRows(), HasSubstr("Error Code: 76")) << terminal.AllRows();
  EXPECT_FALSE(fs::exists(home_.path() / "HGPUSERS.INF"));
}

// The door shows the sysop its no-carrier notice for 18 ticks (about a second) and leaves;
// the bound allows a busy machine a little over that, and no more.
TEST_F(EndToEnd, ACallerWhoHangsUpAtTheMenuFreesTheNodeInAboutASecond) {
  WriteDropFile("DOOR.SYS", kCallerName);
  WriteConfig(home_.str());
  CopyScreens();
  DoorProcess door = DoorProcess::Start(Door());
  ReachMenu(door);
  const auto hung_up = std::chrono::steady_clock::now();
  door.HangUp();
  constexpr std::chrono::milliseconds kBound(1500);
  EXPECT_EQ(door.WaitForExit(kBound), 0)
      << "still running after the bound, or failed: " << door.ErrorOutput();
  EXPECT_LT(std::chrono::steady_clock::now() - hung_up, kBound);
}

// As root every permission is granted, so the set-up runs as nobody on a home that nobody
// owns; a test run as an ordinary user already is one.
// Whether `user` may run `program` and enter `directory`: not so on a machine whose
// directories above the temporary ones are closed to others (some build chroots).
bool UserCanRun(uid_t user, gid_t group, const fs::path& program, const fs::path& directory) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) _exit(1);
    _exit(access(program.c_str(), X_OK) == 0 && access(directory.c_str(), X_OK | W_OK) == 0 ? 0
                                                                                            : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(EndToEnd, AnOrdinaryUserRunsTheSetUp) {
  WriteDropFile("DOOR.SYS", kCallerName);
  DoorStart start = Door();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run the door as";
    const group* nogroup = getgrnam("nogroup");
    start.user = nobody->pw_uid;
    start.group = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
    for (const fs::path& path : {home_.path(), home_.path() / "DOOR.SYS"}) {
      ASSERT_EQ(chown(path.c_str(), *start.user, *start.group), 0) << path;
    }
    struct stat root;
    ASSERT_EQ(stat("/", &root), 0);
    ASSERT_TRUE((root.st_mode & S_IWOTH) == 0 && root.st_uid != *start.user)
        << "the root directory is writable by nobody: the test would prove nothing";
    // The build may sit where nobody may go (a checkout under /root): nobody runs a copy
    // of the door kept beside the home.
    const fs::path program = program_copy_.path() / "haggleport";
    fs::copy_file(HGP_PROGRAM, program);
    ASSERT_EQ(chmod(program_copy_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    start.program = program.string();
    if (!UserCanRun(*start.user, *start.group, program, home_.path())) {
      GTEST_SKIP() << "nobody cannot reach the temporary directory on this machine";
    }
  }
  DoorProcess door = DoorProcess::Start(start);
  CallerTerminal terminal;
  AnswerSetUp(door, terminal);
  ExpectConfigured();
  EXPECT_THAT(door.received(), Not(HasSubstr("Error Code:")));
}

TEST_F(EndToEnd, EightNewCallersAtOnceGetEightDifferentNumbers) {
  constexpr int kDoors = 8;
  WriteConfig(home_.str());
  CopyScreens();
  const std::vector<std::string> names = {"Anna Ahlberg",   "Bruno Bianchi", "Chen Cao",
                                          "Dora Dimitrova", "Emil Eriksen",  "Fatima Farouk",
                                          "Gus Garcia",     "Hana Horvat"};
  int gate[2];
  ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
  std::vector<DoorProcess> doors;
  for (int i = 0; i < kDoors; ++i) {
    const std::string drop_file = "DOOR" + std::to_string(i + 1) + ".SYS";
    WriteDropFile(drop_file, names[i]);
    DoorStart start = Door(drop_file);
    start.start_gate = gate[0];
    doors.push_back(DoorProcess::Start(start));
  }
  ASSERT_EQ(write(gate[1], std::string(kDoors, 'g').data(), kDoors), kDoors);  // all go
  close(gate[0]);
  close(gate[1]);

  for (DoorProcess& door : doors) ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received();
  // Every caller presses Enter at the same moment: eight registrations at once.
  for (DoorProcess& door : doors) door.Send("\r");
  for (DoorProcess& door : doors) {
    ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ")) << door.received();
    door.Send("\r");
    ASSERT_TRUE(door.ReadUntil("1.41.")) << door.received() << door.ErrorOutput();
  }
  // All leave together too, so the exit screens' pauses run side by side.
  for (DoorProcess& door : doors) door.Send("q");
  for (DoorProcess& door : doors) ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received();
  for (DoorProcess& door : doors) door.Send("\r");
  for (DoorProcess& door : doors) {
    ASSERT_TRUE(door.ReadUntil(kPleaseWait)) << door.received();
    EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
  }

  const std::vector<std::string> lines = CrLfLines(home_.Read("HGPUSERS.INF"));
  ASSERT_EQ(lines.size(), 2u * kDoors) << home_.Read("HGPUSERS.INF");
  std::set<std::string> registered_names;
  std::set<int> numbers;
  for (size_t i = 0; i < lines.size(); i += 2) {
    registered_names.insert(lines[i]);
    const std::string& number = lines[i + 1];
    ASSERT_TRUE(!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit))
        << "pair " << i / 2 << ": " << lines[i] << " / " << number;
    numbers.insert(std::stoi(number));
  }
  EXPECT_EQ(registered_names, std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
