// Every timed pause of the door's own program, each met by a caller hanging up, by SIGTERM
// and by SIGHUP while it runs: the door ends within a second of the hang-up (the kit's
// second of "No Carrier" included) and within a tenth of a second of either signal, with
// exit status 0, and what the pause followed is on the disk whole. The kit's own delays on
// the way out end at a signal too.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DoorProcess;
using testing::TempDirectory;
using Clock = std::chrono::steady_clock;

constexpr char kBrowsePrompt[] = "(S/Q) Quit To Main Menu: ";
constexpr char kDenied[] = "You Do Not Own This Advert. Delete Access Is Denied.";
constexpr char kNumberQuestion[] = "Enter Number Of Advert To Delete (Eg: 01): ";
// Jane's own advert in area 1, and one of another caller's.
constexpr char kJanesAdvert[] = "05-01-2024\r\n1\r\nJANE\r\n001\r\nLamp\r\n$5\r\nWorks.\r\n";
constexpr char kOthersAdvert[] =
    "05-01-2024\r\n1\r\nSOMEONE ELSE\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n";

// The kit's second of "No Carrier" after a hang-up is 17 to 18 ticks (934 to 989 ms);
// the rest of the bound is the door's way out, which a sanitized build makes slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kWayOutAllowanceMs = 60;
#else
constexpr double kWayOutAllowanceMs = 0;
#endif

using Steps = std::vector<std::pair<std::string, std::string>>;

// From the start-up screen's prompt past the mail scan to the menu.
const Steps kToMenu = {{"Enter: ", "\r"}, {"Press [ENTER] To Continue: ", "\r"}, {"1.41.", ""}};

Steps ToMenuThen(const Steps& more) {
  Steps steps = kToMenu;
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

const Steps kPostALamp = ToMenuThen({{"", "a"},
                                     {"Select Area: ", "1\r"},
                                     {"Name Of Item...: ", "Lamp\r"},
                                     {"Price Of Item..: ", "5\r"},
                                     {"Line 01/10: ", "Works.\r"},
                                     {"Line 02/10: ", "\r"}});

void NothingMore(const TempDirectory&) {}

void LampSavedWhole(const TempDirectory& home) {
  EXPECT_THAT(testing::FileNames(home.path() / "ADDS"), ::testing::ElementsAre("_001_001.ADD"))
      << "the advert, and no temporary beside it";
  EXPECT_THAT(
      home.Read("ADDS/_001_001.ADD"),
      ::testing::MatchesRegex("[0-9-]+\r\n1\r\nJANE\r\n001\r\nLamp\r\n\\$5\r\nWorks\\.\r\n"));
}

void AdvertGone(const TempDirectory& home) {
  EXPECT_THAT(testing::FileNames(home.path() / "ADDS"), ::testing::IsEmpty());
}

void RefusalLoggedWhole(const TempDirectory& home) {
  EXPECT_EQ(home.Read("ADDS/_001_001.ADD"), kOthersAdvert);
  EXPECT_THAT(
      home.Read("!BADPASS.LOG"),
      ::testing::MatchesRegex("Jane Doe [0-9:]+ [0-9-]+ User Attempted To Delete Advert\\.\r\n"));
}

struct PauseCase {
  const char* name;
  std::function<void(const TempDirectory&)> arrange;
  Steps steps;
  std::string notice;  // the text the pause follows
  std::function<void(const TempDirectory&)> check;
};

const std::vector<PauseCase>& Pauses() {
  static const std::vector<PauseCase> pauses = {
      {"RegistryFull",
       [](const TempDirectory& home) { home.Write("HGPUSERS.INF", "Ann\r\n32767\r\n"); },
       {{"Enter: ", "\r"}},
       "its caller list is full.\r\n",
       [](const TempDirectory& home) { EXPECT_EQ(home.Read("HGPUSERS.INF"), "Ann\r\n32767\r\n"); }},
      {"LockedOut",
       [](const TempDirectory& home) { home.Write("LOCK-OUT.LST", "Jane Doe\r\n"); },
       {{"Enter: ", "\r"}},
       "You are not allowed in this door.\r\n",
       [](const TempDirectory& home) {
         EXPECT_EQ(home.Read("HGPUSERS.INF"), "Jane Doe\r\n1\r\n");
       }},
      {"NoAreaList", [](const TempDirectory& home) { fs::remove(home.path() / "HGPAREAS.CFG"); },
       ToMenuThen({{"", "v"}}), "HGPAREAS.CFG File Not Found! Exiting..\r\n", NothingMore},
      {"NoSuchArea", NothingMore, ToMenuThen({{"", "v"}, {"Select Area: ", "9\r"}}),
       "Area Does Not Exist!\r\n", NothingMore},
      {"SavingAdvert", NothingMore, kPostALamp, "Saving Advert...\r\n", LampSavedWhole},
      {"AdvertSaved", NothingMore, kPostALamp, "Advert Saved!\r\n", LampSavedWhole},
      {"DeletedByNumber",
       [](const TempDirectory& home) { home.Write("ADDS/_001_001.ADD", kJanesAdvert); },
       ToMenuThen({{"", "d"}, {"Select Area: ", "1\r"}, {kNumberQuestion, "1\r"}}),
       "Advert Deleted!\r\n", AdvertGone},
      {"RefusedByNumber",
       [](const TempDirectory& home) { home.Write("ADDS/_001_001.ADD", kOthersAdvert); },
       ToMenuThen({{"", "d"}, {"Select Area: ", "1\r"}, {kNumberQuestion, "1\r"}}),
       std::string(kDenied) + "\r\n", RefusalLoggedWhole},
      {"NotFoundByNumber", NothingMore,
       ToMenuThen({{"", "d"}, {"Select Area: ", "1\r"}, {kNumberQuestion, "5\r"}}),
       "That Advert Was Not Found.\r\n", NothingMore},
      {"DeletedFromBrowse",
       [](const TempDirectory& home) { home.Write("ADDS/_001_001.ADD", kJanesAdvert); },
       ToMenuThen({{"", "v"}, {"Select Area: ", "1\r"}, {kBrowsePrompt, "d"}}),
       "Advert Deleted!\r\n", AdvertGone},
      {"RefusedFromBrowseWithItsBeep",
       [](const TempDirectory& home) { home.Write("ADDS/_001_001.ADD", kOthersAdvert); },
       ToMenuThen({{"", "v"}, {"Select Area: ", "1\r"}, {kBrowsePrompt, "d"}}),
       std::string(kDenied) + "\r\n\a", RefusalLoggedWhole},
      {"AnswerCannotBeSent",
       [](const TempDirectory& home) {
         home.Write("ADDS/_001_001.ADD",
                    "05-01-2024\r\n1\r\nSOMEONE ELSE\r\nNOBODY\r\nLamp\r\n$5\r\nWorks.\r\n");
       },
       ToMenuThen({{"", "v"}, {"Select Area: ", "1\r"}, {kBrowsePrompt, "r"}}),
       "That Caller Cannot Be Reached.\r\n",
       [](const TempDirectory& home) {
         EXPECT_THAT(testing::FileNames(home.path() / "MESSAGES"), ::testing::IsEmpty());
       }},
      {"ExitScreen", NothingMore, ToMenuThen({{"", "q"}, {"Enter: ", "\r"}}),
       " Please Wait While The BBS Reloads...\r\n", NothingMore},
  };
  return pauses;
}

enum class Event { kHangUp, kTerminate, kHangUpSignal };

struct PauseEnding {
  const PauseCase* pause;
  Event event;
};

std::string EventName(Event event) {
  switch (event) {
    case Event::kHangUp:
      return "HangUp";
    case Event::kTerminate:
      return "Sigterm";
    case Event::kHangUpSignal:
      return "Sighup";
  }
  return "";
}

void PrintTo(const PauseEnding& c, std::ostream* os) {
  *os << c.pause->name << " " << EventName(c.event);
}

std::vector<PauseEnding> AllEndings() {
  std::vector<PauseEnding> endings;
  for (const PauseCase& pause : Pauses()) {
    for (Event event : {Event::kHangUp, Event::kTerminate, Event::kHangUpSignal}) {
      endings.push_back({&pause, event});
    }
  }
  return endings;
}

// The time from `from` to the door's end, seen through a pidfd the moment it comes.
std::chrono::duration<double, std::milli> TimeToEnd(int pidfd, Clock::time_point from) {
  pollfd ended{pidfd, POLLIN, 0};
  while (poll(&ended, 1, 5000) < 0) {
  }
  return Clock::now() - from;
}

class DoorPauses : public ::testing::TestWithParam<PauseEnding> {};

TEST_P(DoorPauses, AHangUpOrASignalEndsTheCallAtOnceWithNothingHalfWritten) {
  const PauseCase& pause = *GetParam().pause;
  const Event event = GetParam().event;
  TempDirectory home;
  testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  home.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  pause.arrange(home);
  testing::DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  DoorProcess door = DoorProcess::Start(start);
  for (const auto& [wait_for, type] : pause.steps) {
    ASSERT_TRUE(door.ReadUntil(wait_for))
        << wait_for << ": " << door.received() << door.ErrorOutput();
    door.Send(type);
  }
  ASSERT_TRUE(door.ReadUntil(pause.notice)) << door.received() << door.ErrorOutput();
  // The notice is on the line: the door is in its pause.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, door.pid(), 0));
  ASSERT_GE(pidfd, 0);
  const Clock::time_point when = Clock::now();
  switch (event) {
    case Event::kHangUp:
      door.HangUp();
      break;
    case Event::kTerminate:
      ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
      break;
    case Event::kHangUpSignal:
      ASSERT_EQ(kill(door.pid(), SIGHUP), 0);
      break;
  }
  const auto took = TimeToEnd(pidfd, when);
  close(pidfd);
  RecordProperty("milliseconds_to_end", std::to_string(took.count()));
  EXPECT_EQ(door.WaitForExit(1s), 0) << door.ErrorOutput();
  EXPECT_LT(took.count(), (event == Event::kHangUp ? 1000.0 : 100.0) + kWayOutAllowanceMs);
  if (event != Event::kHangUp) {
    EXPECT_TRUE(door.ReadToEnd(1s));
    // The call ended in the pause: nothing of the screen after it reached the caller.
    EXPECT_TRUE(door.received().ends_with(pause.notice + "\x1b[0m"))
        << ::testing::PrintToString(door.received().substr(door.received().size() - 80));
  }
  pause.check(home);
}

// The kit's own delays on the way out: DTR held low for three seconds after the time
// limit, and the second of "No Carrier" after a hang-up. A signal ends either at once.
TEST(DoorDelays, ASignalEndsTheKitsDelaysOnTheWayOutAtOnce) {
  struct DelayCase {
    const char* name;
    int minutes;
    int signal_number;
  };
  for (const DelayCase& c :
       {DelayCase{"time limit, SIGTERM", 0, SIGTERM}, DelayCase{"time limit, SIGHUP", 0, SIGHUP},
        DelayCase{"hang-up, SIGTERM", 60, SIGTERM}}) {
    SCOPED_TRACE(c.name);
    TempDirectory home;
    testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens", c.minutes);
    testing::DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
    DoorProcess door = DoorProcess::Start(start);
    if (c.minutes == 0) {
      ASSERT_TRUE(door.ReadUntil("**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n"))
          << door.received() << door.ErrorOutput();
    } else {
      ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
      door.HangUp();
      std::this_thread::sleep_for(200ms);  // into the notice's second
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, door.pid(), 0));
    ASSERT_GE(pidfd, 0);
    const Clock::time_point when = Clock::now();
    ASSERT_EQ(kill(door.pid(), c.signal_number), 0);
    const auto took = TimeToEnd(pidfd, when);
    close(pidfd);
    EXPECT_EQ(door.WaitForExit(1s), 0) << door.ErrorOutput();
    EXPECT_LT(took.count(), 100.0 + kWayOutAllowanceMs);
  }
}

// A wait outside the kit's: the refused-delete log locked by another node. The caller has
// the end of the answer the door is acting on while the door waits for the lock.
TEST(DoorDelays, TheWaitForALockedLogBeginsWithWhatWasPrintedOnTheLine) {
  TempDirectory home;
  testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  home.Write("HGPAREAS.CFG", "For Sale\r\n");
  home.Write("ADDS/_001_001.ADD", kOthersAdvert);
  home.Write("!BADPASS.LOG", "");
  const int holder = open((home.path() / "!BADPASS.LOG").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  testing::DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  DoorProcess door = DoorProcess::Start(start);
  for (const auto& [wait_for, type] :
       ToMenuThen({{"", "d"}, {"Select Area: ", "1\r"}, {kNumberQuestion, "1\r"}})) {
    ASSERT_TRUE(door.ReadUntil(wait_for)) << wait_for << ": " << door.received();
    door.Send(type);
  }
  door.Mark();
  EXPECT_TRUE(door.ReadUntil("1\x1b[1m\x1b[33m\r\n", 2s))
      << "the answer's end still held: " << ::testing::PrintToString(door.received());
  EXPECT_FALSE(door.ReadUntil(kDenied, 300ms)) << "the refusal waits for the log";
  close(holder);
  EXPECT_TRUE(door.ReadUntil(kDenied, 5s)) << door.received();
  RefusalLoggedWhole(home);
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryPause, DoorPauses, ::testing::ValuesIn(AllEndings()),
                         [](const auto& test_case) {
                           return std::string(test_case.param.pause->name) +
                                  EventName(test_case.param.event);
                         });

}  // namespace
}  // namespace hgp::startup
