/*
 * Turns strace's text table into rows, and rows into short report lines. SystemCallTimes keeps the
 * table's order, so SystemCallFigures gets the costliest calls by taking the first rows without
 * sorting.
 */
#include "strace_figures.hpp"

#include <cstdio>
#include <set>
#include <sstream>

namespace hgp::testing {

std::vector<SystemCallTime> SystemCallTimes(const std::string& strace_table) {
  static const std::set<std::string> kLeftOut = {"poll", "ppoll", "clock_nanosleep", "nanosleep",
                                                 "total"};
  std::vector<SystemCallTime> times;
  std::istringstream lines(strace_table);
  for (std::string line; std::getline(lines, line);) {
    // % time, seconds, usecs/call, calls, errors (blank when there were none), syscall
    std::istringstream row(line);
    std::vector<std::string> words;
    for (std::string word; row >> word;) words.push_back(word);
    // A row has five words, or six with an error count. The heading starts with "%" and the rules
    // with dashes, so both fail the test on the first word.
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) {
      continue;
    }
    if (kLeftOut.contains(words.back())) continue;
    try {
      // The name is taken from the back because a blank errors column shifts it; seconds and calls
      // stand before that column.
      times.push_back({words.back(), std::stod(words[1]), std::stoi(words[3])});
    } catch (const std::exception&) {
      continue;  // not a row after all
    }
  }
  return times;
}

std::string SystemCallFigures(const std::vector<SystemCallTime>& times, size_t most) {
  std::string figures;
  for (size_t i = 0; i < times.size() && i < most; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "    %-16s %8.2f ms in %5d calls\n", times[i].name.c_str(),
                  times[i].seconds * 1000, times[i].calls);
    figures += line;
  }
  return figures;
}

}  // namespace hgp::testing
