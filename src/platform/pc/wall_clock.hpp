// The date and time of day on the machine's wall clock, for what the door writes down:
// the day an advert was posted, the moment a delete was refused. The call's own timing
// never reads it (clock.hpp counts on a steady clock), so a stepped clock only changes
// what these texts say.
#pragma once

#include <string>

namespace hgp::platform {

// A local date and time, each field as people write it: month 1 to 12, day 1 to 31,
// hour 0 to 23.
struct DateAndTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateAndTime&) const = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual DateAndTime Now() const = 0;
};

// MM-DD-YYYY, the door's form of a date (05-17-2024).
std::string DateText(const DateAndTime& when);
// HH:MM:SS on the 24-hour clock (09:05:00).
std::string TimeText(const DateAndTime& when);

}  // namespace hgp::platform
