// What the sysop's tools did when the bed ran them on the share while doors browsed: the
// expiry's removals and its log, the home check's verdict, the listing's adverts.
#pragma once

#include <string>
#include <vector>

namespace hgp::testing {

// One run of the door's program as a tool: its exit status and its standard output.
struct ToolOutput {
  int status = -1;
  std::string out;
};

struct ToolRunsExpected {
  int expired = 0;  // adverts --expire-adverts must remove, all of them in `area`
  int area = 0;
  int listed = 0;  // adverts --list-adverts --format=text must show
};

struct ToolRunsReading {
  std::vector<std::string> faults;
  std::string check_summary;  // --check-home's "Counted: ..." line
};

// `expiry_log`: !EXPIRED.LOG as the home holds it afterwards (made by this expiry alone).
ToolRunsReading ReadToolRuns(const ToolOutput& expire, const std::string& expiry_log,
                             const ToolOutput& check, const ToolOutput& list,
                             const ToolRunsExpected& expected);

}  // namespace hgp::testing
