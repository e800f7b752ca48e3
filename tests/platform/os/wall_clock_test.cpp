// The date and time the door writes into its files: their forms, and the machine's own
// local time read into them.
#include "platform/pc/wall_clock.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/linux_wall_clock.hpp"

namespace hgp::platform {
namespace {

TEST(WallClockTexts, AreZeroPaddedMonthFirstDatesAndTwentyFourHourTimes) {
  struct Case {
    DateAndTime when;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {{2024, 5, 17, 14, 0, 0}, "05-17-2024", "14:00:00"},
      {{1999, 12, 31, 23, 59, 59}, "12-31-1999", "23:59:59"},
      {{2031, 1, 2, 0, 5, 9}, "01-02-2031", "00:05:09"},
      {{812, 10, 10, 9, 30, 0}, "10-10-0812", "09:30:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateText(c.when), c.date);
    EXPECT_EQ(TimeText(c.when), c.time);
  }
}

// The test process's time zone for a while, given back afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

DateAndTime Broken(time_t at, long offset_seconds) {
  const time_t shifted = at + offset_seconds;
  tm utc{};
  gmtime_r(&shifted, &utc);
  return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
}

TEST(LinuxWallClock, ReadsTheSystemTimeInTheLocalZone) {
  // Five and a half hours east of Greenwich (POSIX counts the offset the other way), so a
  // clock that read UTC, or forgot a field's base (months from 0, years from 1900), shows.
  const TimeZone zone("IST-5:30");
  const time_t before = time(nullptr);
  const DateAndTime now = LinuxWallClock().Now();
  const time_t after = time(nullptr);
  constexpr long kOffset = 5 * 3600 + 30 * 60;
  EXPECT_TRUE(now == Broken(before, kOffset) || now == Broken(after, kOffset))
      << DateText(now) << " " << TimeText(now);
}

}  // namespace
}  // namespace hgp::platform
