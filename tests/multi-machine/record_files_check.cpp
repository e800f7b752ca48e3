/*
 * Checks a directory of records by rules the caller supplies. Each file goes through temporary
 * name, name reading, writer's line and then a byte comparison with the template filled in for
 * that writer; a file that fails an early stage mostly skips the later ones. What the loop
 * gathers, the writers seen and the numbers used, then shows missing records and gaps.
 */
#include "record_files_check.hpp"

#include <algorithm>
#include <set>

#include "crlf_lines.hpp"

namespace hgp::testing {

namespace {

// Where `actual` first parts from `expected`, shown on one line.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const CrLfLines got = SplitCrLf(actual);
  const CrLfLines want = SplitCrLf(expected);
  for (size_t i = 0; i < std::max(got.lines.size(), want.lines.size()); ++i) {
    // The actual bytes have no more whole lines but do have a tail, so the record was cut inside
    // this line. A tail left after the loop means that every expected line was there and more
    // followed.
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

std::string PaddedNumber(const std::string& number) {
  // 12 becomes 012 and 1000 stays as it is. The size is tested first because 3 minus a larger
  // unsigned size would wrap round.
  return number.size() >= 3 ? number : std::string(3 - number.size(), '0') + number;
}

bool IsTemporaryName(const std::string& name) {
  return name.starts_with(".hgp-") && name.ends_with(".tmp");
}

std::string RecordReport::Summary() const {
  std::string summary = std::to_string(records) + " " + kind + "s, numbers up to " +
                        std::to_string(highest_number) + ", " + std::to_string(temporaries) +
                        " temporary files";
  if (faults.empty()) return summary + ": sound";
  return summary + ", " + std::to_string(faults.size()) + " faults";
}

RecordReport CheckRecords(const std::map<std::string, std::string>& files,
                          const RecordRules& rules) {
  RecordReport report;
  report.kind = rules.kind;
  std::map<std::string, const ScriptCaller*> by_writer;  // the writer's line -> the caller
  for (const auto* list : {&rules.required, &rules.allowed}) {
    // The pointers lead into the lists of `rules`, which outlive this map. Writer texts must
    // differ between callers: for two alike the later one replaces the earlier.
    for (const ScriptCaller& caller : *list) by_writer[rules.writer_text(caller)] = &caller;
  }
  std::map<std::string, std::string> written;  // caller's name -> the first file of theirs
  std::set<int> numbers;
  for (const auto& [name, bytes] : files) {
    if (IsTemporaryName(name)) {
      ++report.temporaries;
      if (!rules.temporaries_allowed) report.faults.push_back("a temporary file is left: " + name);
      continue;
    }
    const NameReading reading = rules.read_name(name);
    // Another part's file is neither counted nor looked into, so several areas or mailboxes can
    // share the directory.
    if (reading.kind == NameReading::Kind::kOtherPart) continue;
    if (reading.kind == NameReading::Kind::kNoRecord) {
      report.faults.push_back("a file that is no " + rules.kind + "'s: " + name);
      continue;
    }
    if (!reading.fault.empty()) {
      report.faults.push_back(reading.fault);
      continue;
    }
    // Counted before the contents are judged, so a damaged record still fills its number and
    // leaves no false gap. A misnamed file has been skipped by now and does not count.
    ++report.records;
    numbers.insert(reading.number);
    report.highest_number = std::max(report.highest_number, reading.number);
    const std::vector<std::string> lines = SplitCrLf(bytes).lines;
    // The writer's line must exist before it is read below. A record cut this short belongs to
    // nobody, so its writer is also reported as having none.
    if (lines.size() <= rules.writer_line) {
      report.faults.push_back(name + " is cut short: " + std::to_string(bytes.size()) + " bytes");
      continue;
    }
    const auto writer = by_writer.find(lines[rules.writer_line]);
    if (writer == by_writer.end()) {
      report.faults.push_back(name + " names nobody who " + rules.wrote + ": \"" +
                              lines[rules.writer_line] + "\"");
      continue;
    }
    const ScriptCaller& caller = *writer->second;
    // emplace keeps the first file, which is the first in name order, and later ones are reported
    // against it. The record is noted here, before the comparison, so that a damaged one is not
    // called missing as well.
    if (auto [first, added] = written.emplace(caller.name, name); !added) {
      report.faults.push_back(name + " is a second " + rules.kind + " of \"" + caller.name +
                              "\" (" + first->second + ")");
    }
    // A fresh copy for each record, so that what own_fields adds for one does not carry over to
    // the next.
    ScriptFields fields = rules.fields;
    if (rules.own_fields) {
      if (std::optional<std::string> fault = rules.own_fields(lines, fields)) {
        report.faults.push_back(name + " " + *fault);
      }
    }
    const auto caller_number = rules.caller_numbers.find(caller.name);
    if (caller_number == rules.caller_numbers.end()) {
      report.faults.push_back(name + ": \"" + caller.name + "\" has no caller number");
      continue;
    }
    // The number comes from the file's name, so where the template has {number} a record holding
    // another number differs.
    fields["number"] = std::to_string(reading.number);
    fields["caller-number"] = PaddedNumber(caller_number->second);
    std::string want;
    for (const std::string& line : rules.record_template) {
      want += ForCaller(line, caller, fields) + "\r\n";
    }
    if (bytes != want) {
      report.faults.push_back(name + " (\"" + caller.name + "\") is not what was " + rules.written +
                              ": " + FirstDifference(bytes, want));
    }
  }
  for (const ScriptCaller& caller : rules.required) {
    if (!written.contains(caller.name)) {
      report.faults.push_back("\"" + caller.name + "\" has no " + rules.kind + " in " + rules.part);
    }
  }
  if (rules.numbers_without_gaps) {
    // With records 1 and 4 this reports 2 and 3. With no records the highest number is 0 and
    // nothing is reported.
    for (int number = 1; number <= report.highest_number; ++number) {
      if (!numbers.contains(number)) {
        report.faults.push_back("no " + rules.kind + " " + std::to_string(number) + " below " +
                                rules.kind + " " + std::to_string(report.highest_number));
      }
    }
  }
  return report;
}

}  // namespace hgp::testing
