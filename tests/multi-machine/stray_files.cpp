/*
 * Compares two listings of a home and sorts the new paths into temporaries and strays, passing
 * over those the calls may leave.
 */
#include "stray_files.hpp"

#include <regex>

#include "record_files_check.hpp"

namespace hgp::testing {

HomeLeftovers Leftovers(const std::set<std::string>& before, const std::set<std::string>& now) {
  // The whole path must match, so a registry inside a subdirectory is a stray.
  static const std::regex kLeftByCalls(
      "HGPUSERS\\.INF|!BADPASS\\.LOG|!EXPIRED\\.LOG|ADDS/_[0-9]{3}_[0-9]{3,}\\.ADD|MESSAGES/"
      "[0-9-]+\\.MSG");
  HomeLeftovers leftovers;
  for (const std::string& path : now) {
    if (before.contains(path)) continue;
    const size_t slash = path.rfind('/');
    if (IsTemporaryName(slash == std::string::npos ? path : path.substr(slash + 1))) {
      leftovers.temporaries.push_back(path);
    } else if (!std::regex_match(path, kLeftByCalls)) {
      leftovers.strays.push_back(path);
    }
  }
  return leftovers;
}

}  // namespace hgp::testing
