// --check-home for the files start-up reads: HGP-CONF.CFG against the home it lies in,
// the registry's pairs, and the lock-out list. Nothing is changed.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/files/files.hpp"
#include "tools/home_report.hpp"

namespace hgp::startup {

// What HGP-CONF.CFG of the directory a call starts in says.
struct ConfigReading {
  bool found = false;                    // there and not empty
  std::optional<std::string> door_path;  // line 1, when there is a line 2 after it
  std::string host;                      // the file's host path
  std::string problem;                   // why there is no DoorPath, when there is none
};
ConfigReading ReadConfigOf(platform::Files& files);

// The configuration of the home whose host path is `home`: there, and naming it.
void CheckConfig(platform::Files& files, const ConfigReading& config, const std::string& home,
                 tools::HomeReport& report);

// The registry's pairs: torn, out of order, a number or a name twice, the count against
// the cap. Answers every caller's number as the door pads it (007), or nothing when
// the registry cannot be read.
std::optional<std::set<std::string>> CheckRegistry(platform::Files& files,
                                                   tools::HomeReport& report);

void CheckLockOutList(platform::Files& files, tools::HomeReport& report);

}  // namespace hgp::startup
