/*
 * Builds fixed-width date and time texts by zero-padding each number, so month 5 becomes 05, while
 * a number wider than its field stays whole.
 */
#include "platform/pc/wall_clock.hpp"

#include "platform/text/text.hpp"

namespace hgp::platform {

namespace {
std::string Padded(int value, size_t width) {
  return ZeroPadded(std::to_string(value), width);
}
}  // namespace

std::string DateText(const DateAndTime& when) {
  return Padded(when.month, 2) + "-" + Padded(when.day, 2) + "-" + Padded(when.year, 4);
}

std::string TimeText(const DateAndTime& when) {
  return Padded(when.hour, 2) + ":" + Padded(when.minute, 2) + ":" + Padded(when.second, 2);
}

}  // namespace hgp::platform
