// What the bed's calls and the sysop's tools may leave in a home besides what --make-home
// put there: the registry, the refused-delete log, the expiry log, adverts and messages
// under the door's names, and the temporaries of writes that a lost machine never
// finished. Anything else is a stray: a file the door should not have made, or one it made
// and forgot.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace hgp::testing {

struct HomeLeftovers {
  std::vector<std::string> strays;       // paths relative to the home
  std::vector<std::string> temporaries;  // .hgp-*.tmp, allowed
};

// `before` and `now`: every path under the home, relative to it ("ADDS/_001_001.ADD"),
// directories included.
HomeLeftovers Leftovers(const std::set<std::string>& before, const std::set<std::string>& now);

}  // namespace hgp::testing
