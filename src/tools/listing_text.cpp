/*
 * Turns stored bytes into UTF-8, and stored dates into calendar days, day counts and ISO text.
 * ReadDoorDate comes first for a stored date, as it yields only days that exist; DayNumber and
 * IsoDate work on the fields they get without checking them. Nothing is kept between calls.
 */
#include "tools/listing_text.hpp"

#include <cstdio>

#include "platform/text/cp437.hpp"

namespace hgp::tools {

std::string ShownTextAsUtf8(std::string_view stored) {
  std::string utf8;
  utf8.reserve(stored.size());
  for (const char c : ShownText(stored)) {
    // A plain char may be signed: 0x82 would be negative, pass the test below as ASCII and never
    // reach the table.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      platform::AppendUtf8(platform::kCp437[byte], utf8);
    }
  }
  return utf8;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The month indexes the table, so it must be 1 to 12. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDay> ReadDoorDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  for (const size_t at : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!IsDigit(text[at])) return std::nullopt;
  }
  const auto number = [&text](size_t from, size_t count) {
    int value = 0;
    for (size_t at = from; at < from + count; ++at) value = value * 10 + (text[at] - '0');
    return value;
  };
  const CalendarDay day{number(6, 4), number(0, 2), number(3, 2)};
  // The month is tested before DaysInMonth uses it.
  if (day.month < 1 || day.month > 12 || day.day < 1 ||
      day.day > DaysInMonth(day.year, day.month)) {
    return std::nullopt;
  }
  return day;
}

long DayNumber(const CalendarDay& day) {
  // The days from civil dates of the proleptic Gregorian calendar, counted in eras of
  // 400 years (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms").
  const long year = day.month <= 2 ? day.year - 1 : day.year;
  // Division cuts toward zero, so a negative year is shifted to round down: year -1 gives era -1,
  // not 0.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long year_of_era = year - era * 400;
  const long day_of_year =
      (153L * (day.month > 2 ? day.month - 3 : day.month + 9) + 2) / 5 + day.day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1 January 1970: year 1969, era 4, day_of_era 135080; 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

std::string IsoDate(const CalendarDay& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
  return text;
}

}  // namespace hgp::tools
