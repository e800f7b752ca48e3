// Stored text made fit to show outside the door: control bytes shown as blanks, as the
// door shows them to callers, then the door's character set (CP437) as UTF-8, and the
// door's dates (MM-DD-YYYY) as ISO 8601.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/text.hpp"

namespace hgp::tools {

// The text toolkit's rule for stored text, for the tools.
using platform::ShownText;

// ShownText, in UTF-8.
std::string ShownTextAsUtf8(std::string_view stored);

// A day of the calendar.
struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDay&) const = default;
};
// MM-DD-YYYY exactly, as the door writes a date, and a day the calendar has; nothing
// for anything else (5-7-2024, 02-30-2024, a blank line).
std::optional<CalendarDay> ReadDoorDate(std::string_view text);
// Days since 1 January 1970 (negative before it).
long DayNumber(const CalendarDay& day);
// YYYY-MM-DD.
std::string IsoDate(const CalendarDay& day);

}  // namespace hgp::tools
