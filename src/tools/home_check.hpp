// --check-home for the files of the home that the adverts and the mail own, and the
// screens and logs: each thing wrong found and said, nothing changed; with --repair the
// garbage the door itself would remove (an empty record file) or that no door will ever
// use again (a temporary older than an hour) is removed, and said. Start-up's own files
// (the configuration, the registry, the lock-out list) are checked by start-up.
#pragma once

#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "platform/files/files.hpp"
#include "tools/home_report.hpp"
#include "tools/progress_line.hpp"

namespace hgp::tools {

// A temporary this old belongs to no door still saving: one lives for milliseconds.
inline constexpr std::time_t kStaleTemporarySeconds = 3600;

struct HomeCheckRequest {
  std::string home;  // DOS-style path of the home checked
  bool repair = false;
  // Every registered caller's number as the door pads it (007); nothing when the
  // registry could not be read, and then nobody is reported unknown.
  std::optional<std::set<std::string>> callers;
  std::time_t now = 0;
};

void CheckHomeFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                    ProgressLine& progress);

// The adverts and the messages, record by record (record_checks.cpp).
void CheckAdvertFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                      ProgressLine& progress);
void CheckMessageFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                       ProgressLine& progress);

}  // namespace hgp::tools
