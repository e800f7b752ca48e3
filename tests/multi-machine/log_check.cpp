/*
 * Judges the log in two passes. The first takes it line by line, checks form, name and date, and
 * counts the well-formed lines of each name; the second compares those counts with what was
 * required and allowed. Faults are gathered rather than thrown, so one run reports them all.
 */
#include "log_check.hpp"

#include <regex>

#include "crlf_lines.hpp"

namespace hgp::testing {

std::string LogReport::Summary() const {
  std::string summary = std::to_string(lines) + " lines";
  if (faults.empty()) return summary + ": sound";
  return summary + ", " + std::to_string(faults.size()) + " faults";
}

LogReport CheckLog(const std::string& bytes, const LogExpectations& expected) {
  LogReport report;
  const CrLfLines split = SplitCrLf(bytes);
  if (split.unfinished) {
    report.faults.push_back("the log ends inside a line: \"" + *split.unfinished + "\"");
  }
  // The dot matches neither CR nor LF, so a line with a bare break fails the form. The name is
  // greedy and runs up to the last time and date that fit.
  const std::regex form(
      "(.+) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] ([0-9]{2}-[0-9]{2}-[0-9]{4}) "
      "User Attempted To Delete Advert\\.");
  std::map<std::string, int> seen;
  for (size_t i = 0; i < split.lines.size(); ++i) {
    const std::string& line = split.lines[i];
    const std::string where = "line " + std::to_string(i + 1) + " (\"" + line + "\")";
    ++report.lines;
    std::smatch parts;
    if (!std::regex_match(line, parts, form)) {
      report.faults.push_back(where + " is not a whole log line");
      continue;
    }
    const std::string name = parts[1];
    if (!expected.required.contains(name) && !expected.allowed.contains(name)) {
      report.faults.push_back(where + " names nobody who was refused");
    }
    if (!expected.dates.contains(parts[3])) {
      report.faults.push_back(where + " is dated on no day of the run");
    }
    // Counted even when the date is wrong, so that a misdated line is not reported as a missing
    // one too.
    ++seen[name];
  }
  std::set<std::string> names;
  for (const auto& [name, count] : expected.required) names.insert(name);
  for (const auto& [name, count] : expected.allowed) names.insert(name);
  for (const std::string& name : names) {
    const auto count = [&](const std::map<std::string, int>& counts) {
      const auto found = counts.find(name);
      return found == counts.end() ? 0 : found->second;
    };
    const int least = count(expected.required);
    // Cy with none required and one allowed may have 0 to 1 lines; Ann with two required and none
    // allowed must have exactly 2.
    const int most = least + count(expected.allowed);
    const int lines = count(seen);
    if (lines < least || lines > most) {
      report.faults.push_back("\"" + name + "\" has " + std::to_string(lines) + " lines, not " +
                              (least == most
                                   ? std::to_string(least)
                                   : std::to_string(least) + " to " + std::to_string(most)));
    }
  }
  return report;
}

}  // namespace hgp::testing
