// Taking down adverts that went stale: every advert posted more than a number of days
// before today, removed with the store's removal, as a delete removes it, so a node
// browsing at that moment skips it as it skips any deleted advert. Each removal is one
// whole line of the home's expiry log, so the sysop can say where an advert went.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/files/files.hpp"
#include "platform/pc/wall_clock.hpp"
#include "tools/progress_line.hpp"

namespace hgp::tools {

// In the home, beside !BADPASS.LOG.
inline constexpr std::string_view kExpiryLogFile = "!EXPIRED.LOG";
// More days than any board has lived; a larger number is a typing mistake.
inline constexpr int kMostExpiryDays = 36500;

struct ExpiryRequest {
  int days = 0;  // an advert posted more than this many days before today goes
  bool dry_run = false;
};

struct ExpiryResult {
  size_t removed = 0;  // or, in a dry run, to be removed
  size_t kept = 0;
  // Adverts kept because their date cannot be read, or that could not be read at all;
  // each told on `report`.
  size_t reported = 0;
};

// "05-17-2024 14:00:00 area 001 advert 003 posted 04-28-2024 by HARBOUR MASTER: Dinghy"
std::string ExpiryLogLine(const platform::DateAndTime& when, int area, int number,
                          std::string_view posted, std::string_view alias, std::string_view item);

// Expires the adverts of the home `door_path` (DoorPath): one line on `out` for each
// advert removed (or that a dry run would remove), one on `report` for each kept that
// cannot be judged. Fails (ToolFailure) when ADDS cannot be listed or the log cannot be
// written; what was removed until then has been said.
ExpiryResult ExpireAdverts(platform::Files& files, std::string_view door_path,
                           const platform::WallClock& clock, const ExpiryRequest& request,
                           std::ostream& out, std::ostream& report, ProgressLine& progress);

}  // namespace hgp::tools
