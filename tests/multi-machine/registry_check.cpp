/*
 * Judges a registry in three steps: the bytes are cut into CR LF lines, the lines are taken two by
 * two as name and number, and the maps filled on the way show numbers held twice and callers with
 * no pair. Every step adds its faults and goes on, so one mistake may show up in several of them.
 */
#include "registry_check.hpp"

#include <map>

namespace hgp::testing {

namespace {

bool IsDecimalWithoutLeadingZero(const std::string& text) {
  // 01 is refused, as are an empty text and more than five digits.
  if (text.empty() || text.size() > 5 || text[0] == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string RegistryReport::Summary() const {
  std::string summary = std::to_string(pairs) + " pairs, " + std::to_string(numbers_held_twice) +
                        " numbers held twice, " + std::to_string(callers_missing) +
                        " callers without a number";
  if (faults.empty()) return summary + ": sound";
  return summary + ", " + std::to_string(faults.size()) + " faults";
}

RegistryReport CheckRegistry(const std::string& bytes, const std::set<std::string>& required,
                             const std::set<std::string>& allowed) {
  RegistryReport report;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      report.faults.push_back("the file ends inside line " + std::to_string(lines.size() + 1) +
                              ": \"" + bytes.substr(start) + "\"");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    if (lines.back().find_first_of("\r\n") != std::string::npos) {
      report.faults.push_back("line " + std::to_string(lines.size()) + " holds a bare CR or LF");
    }
    start = end + 2;
  }
  // An odd count means the last name has no number line. If the file stops inside the number, as
  // in Bob CR LF 2, both this fault and the unfinished line are reported.
  if (lines.size() % 2 != 0) {
    report.faults.push_back("line " + std::to_string(lines.size()) + " (\"" + lines.back() +
                            "\") is a name without its number");
  }

  std::map<std::string, std::vector<std::string>> holders;  // number -> names
  std::map<std::string, int> pair_of;                       // name -> its first pair
  // The bound leaves out a last name without its number, so its caller also counts as missing if
  // required.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int pair = static_cast<int>(i / 2) + 1;
    const std::string& name = lines[i];
    const std::string& number = lines[i + 1];
    report.pairs = pair;
    const std::string where = "pair " + std::to_string(pair) + " (\"" + name + "\")";
    if (!IsDecimalWithoutLeadingZero(number)) {
      report.faults.push_back(where + " holds no number but \"" + number + "\"");
    } else if (number != std::to_string(pair)) {
      report.faults.push_back(where + " holds number " + number);
    }
    // Kept under the text as written, before any reading as a number, so 01 and 1 are not the same
    // number here.
    holders[number].push_back(name);
    // The first pair of a name stays in the map, and each repeat is reported against it.
    if (auto [first, added] = pair_of.emplace(name, pair); !added) {
      report.faults.push_back(where + " registers a caller already in pair " +
                              std::to_string(first->second));
    }
    if (!required.contains(name) && !allowed.contains(name)) {
      report.faults.push_back(where + " names nobody who called");
    }
  }
  for (const auto& [number, names] : holders) {
    // Counts numbers, not pairs: three callers holding 1 add one.
    if (names.size() < 2) continue;
    ++report.numbers_held_twice;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    report.faults.push_back("number " + number + " is held by " + list);
  }
  for (const std::string& name : required) {
    // Any pair will do here; one with a bad number has been reported already and its caller is not
    // missing.
    if (pair_of.contains(name)) continue;
    ++report.callers_missing;
    report.faults.push_back("\"" + name + "\" has no number");
  }
  return report;
}

}  // namespace hgp::testing
