// What the refused-delete log must hold after nodes on several machines have appended to
// it at once: whole CR LF lines of the door's form, each naming a caller who was refused,
// as many for each as that caller was refused, and nothing torn or run together.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hgp::testing {

struct LogExpectations {
  std::map<std::string, int> required;  // caller's name -> lines that must be there
  std::map<std::string, int> allowed;   // caller's name -> lines that may be there besides
  std::set<std::string> dates;          // the days the refusals may have taken
};

struct LogReport {
  int lines = 0;
  std::vector<std::string> faults;  // empty when the log is sound

  std::string Summary() const;
};

LogReport CheckLog(const std::string& bytes, const LogExpectations& expected);

}  // namespace hgp::testing
