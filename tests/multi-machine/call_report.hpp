// How the calls of a run went, as `call_driver run` writes them to report.tsv (one call a
// line) and as the bed reads them back: the summary every run prints, what a phase
// expects of its calls, and which callers' calls were cut off.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "call_script.hpp"

namespace hgp::testing {

struct ReportedCall {
  ScriptCaller caller;
  std::string outcome;  // "scripted", "fatal:57" (the fatal-error screen's number), "failed"
  double seconds = 0;   // from the door's start to its end
  std::vector<std::pair<std::string, double>> marks;  // label, milliseconds since start
  std::vector<std::pair<std::string, int>> counts;    // an each step's label, prompts seen
  std::string detail;                                 // why it failed

  bool scripted() const { return outcome == "scripted"; }
};

// One line of report.tsv, without its line end: index, name, alias, outcome, seconds,
// marks (label=ms,...), counts (label=n,...), detail, between tabs.
std::string ReportLine(const ReportedCall& call);

// Throws std::runtime_error naming the first line that is not one ReportLine wrote.
std::vector<ReportedCall> ParseReport(const std::string& tsv);

// "16 calls[ in 1.5 s (10.6 calls/s)]: 16 as scripted, 0 through the fatal-error screen,
// 0 failed; menu after 211.9/375.8/500.2 ms (min/median/max)", marks and counts each as
// their least, median and greatest.
std::string CallsSummary(const std::vector<ReportedCall>& calls,
                         std::optional<double> seconds = std::nullopt);

// What a phase asks of every one of its calls.
struct CallExpectations {
  std::optional<std::string> outcome;                // each ended so
  std::map<std::string, int> counts;                 // label -> what each counted
  std::optional<std::pair<double, double>> seconds;  // each lasted at least first, less than second
  bool some_cut_off = false;  // at least one did not go as scripted (a machine was lost)
};

std::vector<std::string> CheckCalls(const std::vector<ReportedCall>& calls,
                                    const CallExpectations& expected);

// The callers whose calls went as scripted (`scripted`) or did not, as a caller list
// (ParseCallerList) that keeps the indexes the calls had, which their records hold.
std::string CallerListOf(const std::vector<ReportedCall>& calls, bool scripted);

}  // namespace hgp::testing
