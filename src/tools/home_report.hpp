// What --check-home found: one line a finding, naming the file and what is wrong with
// it; what --repair removed; notes that are no fault; and the counts of the summary.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace hgp::tools {

struct HomeLine {
  std::string file;  // the host path
  std::string what;
};

struct HomeReport {
  std::vector<HomeLine> findings;
  std::vector<HomeLine> notes;    // worth knowing, not wrong: an optional screen left out
  std::vector<HomeLine> removed;  // by --repair

  void Find(std::string file, std::string what) {
    findings.push_back({std::move(file), std::move(what)});
  }
  void Note(std::string file, std::string what) {
    notes.push_back({std::move(file), std::move(what)});
  }

  // The counts.
  size_t areas = 0;
  bool areas_known = false;  // the area list was read: an advert beyond it is a finding
  std::map<int, size_t> adverts_per_area;  // every area with an advert file, listed or not
  size_t messages = 0;
  size_t mailboxes = 0;
  size_t callers = 0;
  size_t caller_cap = 0;  // the most the registry can give
  uint64_t bytes = 0;     // of the files in the home, ADDS and MESSAGES
};

// Prints the findings, the removals and the notes, a line each, then the counts and a
// last line that says whether the home is sound.
void PrintHomeReport(const HomeReport& report, const std::string& home, std::ostream& out);

}  // namespace hgp::tools
