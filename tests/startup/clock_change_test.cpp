// The real door program across a change of local time. The zone given to the door puts
// a summer-time change two seconds after its start: in autumn local time goes back an
// hour, in spring forward an hour. Neither may end the call or take its time away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

using namespace std::chrono_literals;
using testing::DoorProcess;
using testing::DoorStart;
using testing::TempDirectory;

std::string TimeOfDay(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

enum class Change { kAutumn, kSpring };

// A POSIX TZ of a zone an hour ahead of UTC in summer, whose summer time ends (autumn)
// or begins (spring) `delay` seconds from now. Days count from 0 on the 1st of January;
// times are the local ones, and may run past 24 hours.
std::string ZoneChangingIn(Change change, int delay) {
  const time_t at = time(nullptr) + delay;
  tm utc{};
  gmtime_r(&at, &utc);
  const long seconds = utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec;
  const std::string day = std::to_string(utc.tm_yday);
  if (change == Change::kAutumn) {
    // Summer since the start of the year, and it ends (at summer local time) now + delay.
    return "XST0XDT,0/0," + day + "/" + TimeOfDay(seconds + 3600);
  }
  // Summer begins (at winter local time) now + delay, for ten hours.
  return "XST0XDT," + day + "/" + TimeOfDay(seconds) + "," + day + "/" +
         TimeOfDay(seconds + 3600 + 36000);
}

TEST(ClockChange, NeitherEndsNorShortensTheCall) {
  struct Call {
    const char* name;
    std::string zone;
    TempDirectory home;
    std::optional<DoorProcess> door;
  };
  Call calls[] = {{"autumn", ZoneChangingIn(Change::kAutumn, 2), {}, {}},
                  {"spring", ZoneChangingIn(Change::kSpring, 2), {}, {}}};
  // Both calls at once, so the test waits for the change only once.
  for (Call& call : calls) {
    // An hour left: the spring change would use it all at once, the autumn change would
    // make the elapsed time negative, which reads as a midnight passed.
    testing::MakeConfiguredHome(call.home, std::string(HGP_SOURCE_DIR) + "/screens", 60);
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + call.home.str(), "DOOR.SYS"};
    start.environment = {"TZ=" + call.zone};
    call.door.emplace(DoorProcess::Start(start));
  }
  // The change comes two seconds in, and an idle door looks at its clock once a second.
  const auto checked = std::chrono::steady_clock::now() + 3500ms;
  for (Call& call : calls) {
    SCOPED_TRACE(std::string(call.name) + ", TZ=" + call.zone);
    DoorProcess& door = *call.door;
    ASSERT_TRUE(door.ReadUntil("Enter: ")) << door.received() << door.ErrorOutput();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        checked - std::chrono::steady_clock::now());
    EXPECT_FALSE(door.ReadUntil("Time Limit Exceeded", std::max(left, 500ms)));
    door.Send("\r");
    EXPECT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ", 3s))
        << "the call goes on to the mail scan";
    kill(door.pid(), SIGTERM);
    EXPECT_EQ(door.WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace hgp::startup
