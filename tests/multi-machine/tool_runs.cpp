/*
 * Holds the output of three tools and the expiry log against the expected counts, and gathers a
 * sentence for each mismatch. ReadToolRuns does not stop at the first fault, so one reading shows
 * what is wrong with all of them. The removals counted in the expiry's output are carried on to be
 * compared with its log.
 */
#include "tool_runs.hpp"

#include <regex>
#include <sstream>

#include "crlf_lines.hpp"
#include "record_files_check.hpp"

namespace hgp::testing {

namespace {

// Drops a CR before the LF, so the patterns below need not allow for either line ending.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

ToolRunsReading ReadToolRuns(const ToolOutput& expire, const std::string& expiry_log,
                             const ToolOutput& check, const ToolOutput& list,
                             const ToolRunsExpected& expected) {
  ToolRunsReading reading;
  auto fault = [&](std::string text) { reading.faults.push_back(std::move(text)); };

  if (expire.status != 0) fault("--expire-adverts exited " + std::to_string(expire.status));
  // The area appears twice, padded in the file's name and plain in the brackets: for area 1 a
  // fitting line has "_001_004.ADD (area 1, advert 4, ...)".
  const std::regex removal("removed .*_" + PaddedNumber(std::to_string(expected.area)) +
                           "_[0-9]{3,}\\.ADD \\(area " + std::to_string(expected.area) +
                           ", advert [0-9]+, .*\\)");
  int removed = 0;
  for (const std::string& line : LinesOf(expire.out)) {
    if (!line.starts_with("removed ")) continue;
    if (std::regex_match(line, removal)) {
      ++removed;
    } else {
      // Such a line is not counted in `removed`, so it can bring on the count's fault below as
      // well.
      fault("--expire-adverts removed what it should not have: " + line);
    }
  }
  if (removed != expected.expired) {
    fault("--expire-adverts removed " + std::to_string(removed) + " adverts, not " +
          std::to_string(expected.expired));
  }
  const CrLfLines log = SplitCrLf(expiry_log);
  if (log.unfinished) fault("!EXPIRED.LOG ends in a torn line: " + *log.unfinished);
  if (log.bare_break_line) {
    fault("!EXPIRED.LOG line " + std::to_string(*log.bare_break_line) + " holds a lone CR or LF");
  }
  const std::regex logged("[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} area " +
                          PaddedNumber(std::to_string(expected.area)) +
                          " advert [0-9]{3,} posted .* by .*: .*");
  int logged_lines = 0;
  for (const std::string& line : log.lines) {
    if (std::regex_match(line, logged)) {
      ++logged_lines;
    } else {
      fault("!EXPIRED.LOG holds a line that is no removal of area " +
            std::to_string(expected.area) + "'s: " + line);
    }
  }
  // The log is compared with what the tool said it removed, not with `expected.expired`, so a
  // wrong number of removals that was logged faithfully is reported once.
  if (logged_lines != removed) {
    fault("!EXPIRED.LOG holds " + std::to_string(logged_lines) + " removals, the expiry said " +
          std::to_string(removed));
  }

  if (check.status != 0) {
    fault("--check-home exited " + std::to_string(check.status) + ": " + check.out);
  }
  for (const std::string& line : LinesOf(check.out)) {
    // If several lines begin this way, the last one is kept.
    if (line.starts_with("Counted: ")) reading.check_summary = line;
  }
  if (reading.check_summary.empty()) fault("--check-home printed no count");

  if (list.status != 0) fault("--list-adverts exited " + std::to_string(list.status));
  const std::regex advert_head("#[0-9]+");
  int listed = 0;
  // A match adds 1. The whole line must be "#" and digits, so "#12" counts and a text line such as
  // "#12 is sold" does not.
  for (const std::string& line : LinesOf(list.out)) listed += std::regex_match(line, advert_head);
  if (listed != expected.listed) {
    fault("--list-adverts listed " + std::to_string(listed) + " adverts, not " +
          std::to_string(expected.listed));
  }
  return reading;
}

}  // namespace hgp::testing
