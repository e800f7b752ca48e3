#include "advert_check.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#include "crlf_lines.hpp"

namespace hgp::testing {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Padded(const std::string& number) {
  return number.size() >= 3 ? number : std::string(3 - number.size(), '0') + number;
}

// Where `actual` first parts from `expected`, shown on one line.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const CrLfLines got = SplitCrLf(actual);
  const CrLfLines want = SplitCrLf(expected);
  for (size_t i = 0; i < std::max(got.lines.size(), want.lines.size()); ++i) {
    if (i == got.lines.size() && got.unfinished) {
      return "it ends inside line " + std::to_string(i + 1) + ": \"" + *got.unfinished + "\"";
    }
    const std::string a = i < got.lines.size() ? "\"" + got.lines[i] + "\"" : "nothing";
    const std::string b = i < want.lines.size() ? "\"" + want.lines[i] + "\"" : "nothing";
    if (a != b) return "line " + std::to_string(i + 1) + " is " + a + ", not " + b;
  }
  if (got.unfinished) return "it runs on after its last line: \"" + *got.unfinished + "\"";
  return "its bytes differ";
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  return name.starts_with(".hgp-") && name.ends_with(".tmp");
}

std::string AdvertReport::Summary() const {
  std::string summary = std::to_string(adverts) + " adverts, numbers up to " +
                        std::to_string(highest_number) + ", " + std::to_string(temporaries) +
                        " temporary files";
  if (faults.empty()) return summary + ": sound";
  return summary + ", " + std::to_string(faults.size()) + " faults";
}

AdvertReport CheckAdverts(const std::map<std::string, std::string>& files,
                          const AdvertExpectations& expected) {
  AdvertReport report;
  std::map<std::string, const ScriptCaller*> by_alias;  // upper-cased alias -> caller
  for (const auto* list : {&expected.required, &expected.allowed}) {
    for (const ScriptCaller& caller : *list) by_alias[Upper(caller.alias)] = &caller;
  }
  const std::regex advert_name("_([0-9]{3,})_([0-9]{3,})\\.ADD");
  std::map<std::string, std::string> posted;  // caller's name -> the first file with its advert
  std::set<int> numbers;
  for (const auto& [name, bytes] : files) {
    if (IsTemporaryName(name)) {
      ++report.temporaries;
      if (!expected.temporaries_allowed)
        report.faults.push_back("a temporary file is left: " + name);
      continue;
    }
    std::smatch parts;
    if (!std::regex_match(name, parts, advert_name)) {
      report.faults.push_back("a file that is no advert's: " + name);
      continue;
    }
    if (parts[1] != expected.area_key) continue;  // another area's
    const int number = std::stoi(parts[2]);
    // Four digits and more are not padded: _001_1000.ADD, never _001_0999.ADD.
    if (parts[2].str() != Padded(std::to_string(number))) {
      report.faults.push_back(name + " is not the name of advert " + std::to_string(number));
      continue;
    }
    ++report.adverts;
    numbers.insert(number);
    report.highest_number = std::max(report.highest_number, number);
    const CrLfLines lines = SplitCrLf(bytes);
    if (lines.lines.size() < 3) {
      report.faults.push_back(name + " is cut short: " + std::to_string(bytes.size()) + " bytes");
      continue;
    }
    const auto poster = by_alias.find(lines.lines[2]);
    if (poster == by_alias.end()) {
      report.faults.push_back(name + " names nobody who posted: \"" + lines.lines[2] + "\"");
      continue;
    }
    const ScriptCaller& caller = *poster->second;
    if (auto [first, added] = posted.emplace(caller.name, name); !added) {
      report.faults.push_back(name + " is a second advert of \"" + caller.name + "\" (" +
                              first->second + ")");
    }
    const std::string& date = lines.lines[0];
    if (!expected.dates.contains(date)) {
      report.faults.push_back(name + " is dated \"" + date + "\", on no day of the run");
    }
    const auto caller_number = expected.caller_numbers.find(caller.name);
    if (caller_number == expected.caller_numbers.end()) {
      report.faults.push_back(name + ": \"" + caller.name + "\" has no caller number");
      continue;
    }
    ScriptFields fields = expected.fields;
    fields["date"] = date;
    fields["number"] = std::to_string(number);
    fields["caller-number"] = Padded(caller_number->second);
    fields["ALIAS"] = Upper(caller.alias);
    std::string want;
    for (const std::string& line : expected.advert_template) {
      want += ForCaller(line, caller, fields) + "\r\n";
    }
    if (bytes != want) {
      report.faults.push_back(name + " (\"" + caller.name +
                              "\") is not what was posted: " + FirstDifference(bytes, want));
    }
  }
  for (const ScriptCaller& caller : expected.required) {
    if (!posted.contains(caller.name)) {
      report.faults.push_back("\"" + caller.name + "\" has no advert in area " + expected.area_key);
    }
  }
  if (expected.numbers_without_gaps) {
    for (int number = 1; number <= report.highest_number; ++number) {
      if (!numbers.contains(number)) {
        report.faults.push_back("no advert " + std::to_string(number) + " below advert " +
                                std::to_string(report.highest_number));
      }
    }
  }
  return report;
}

}  // namespace hgp::testing
