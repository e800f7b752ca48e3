// What the bed's GlusterFS logs say that it did not expect: every line of warning level or
// worse, less the ones its own load and its own fault make by design (races lost on
// create, a killed client's disconnects, a lock wait given up, a record renamed away and
// removed). Shown, not failed on: they point at what to look into.
#pragma once

#include <string>
#include <vector>

namespace hgp::testing {

// True for a line of level E, W or C: "[2024-05-17 14:03:09.123456 +0000] W [...] ...".
bool IsWarningOrWorse(const std::string& line);

// The reason a warning is expected here, or empty when it is not.
std::string ExpectedBecause(const std::string& line);

// The first `most` lines of `log` that are warnings or worse and not expected.
std::vector<std::string> LogFindings(const std::string& log, size_t most);

}  // namespace hgp::testing
