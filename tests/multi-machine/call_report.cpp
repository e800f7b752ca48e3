/*
 * Turns finished calls into tab-separated lines and back, then sums up and judges the calls.
 * ReportLine and ParseReport are two halves of one format, eight fields in a fixed order, so a
 * change to one needs the same change in the other. CallsSummary, CheckCalls and CallerListOf take
 * the kind of vector ParseReport returns, only read it and share no state. A malformed line ends
 * parsing with an exception, whereas a call that misses its expectations becomes a text in the
 * list CheckCalls returns.
 */
#include "call_report.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace hgp::testing {

namespace {

// The parts are views into `text`, so its characters must outlive them. With `most` given, the
// last part keeps whatever separators remain: "a,b,c" split with most=2 gives "a" and "b,c". Empty
// parts are kept, and an empty text gives one empty part, not none.
std::vector<std::string_view> Split(std::string_view text, char separator,
                                    size_t most = std::string_view::npos) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < most) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

// The whole text has to be the number: from_chars stops at the first character it can't use, so
// "12x" is caught by comparing `end` with the text's end. Leading blanks and a plus sign are
// refused too, as is a value out of Number's range.
template <typename Number>
Number NumberIn(std::string_view text, const std::string& where) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw std::runtime_error(where + ": \"" + std::string(text) + "\" is no number");
  }
  return value;
}

// label=value,label=value
template <typename Number>
std::vector<std::pair<std::string, Number>> Labelled(std::string_view text,
                                                     const std::string& where) {
  std::vector<std::pair<std::string, Number>> values;
  // Split would give one empty item here, which would then be refused as not LABEL=VALUE; a call
  // without marks or counts is valid.
  if (text.empty()) return values;
  for (std::string_view item : Split(text, ',')) {
    // Searching from the right lets a label hold an equals sign itself: "a=b=3" is label "a=b"
    // with value 3.
    const size_t equals = item.rfind('=');
    if (equals == std::string_view::npos || equals == 0) {
      throw std::runtime_error(where + ": \"" + std::string(item) + "\" is not LABEL=VALUE");
    }
    values.emplace_back(std::string(item.substr(0, equals)),
                        NumberIn<Number>(item.substr(equals + 1), where));
  }
  return values;
}

template <typename Number>
std::string Joined(const std::vector<std::pair<std::string, Number>>& values) {
  std::ostringstream joined;
  for (size_t i = 0; i < values.size(); ++i) {
    joined << (i ? "," : "") << values[i].first << '=' << values[i].second;
  }
  return joined.str();
}

// "least/median/greatest", each as `line` prints numbers.
template <typename Number>
void Spread(std::ostringstream& line, std::vector<Number> values) {
  // `values` is a copy, so sorting leaves the caller's order alone. It must not be empty. With an
  // even number of values the upper of the middle two stands as the median: of 1, 2, 3, 4 it is 3,
  // at index 2.
  std::sort(values.begin(), values.end());
  line << values.front() << "/" << values[values.size() / 2] << "/" << values.back();
}

}  // namespace

std::string ReportLine(const ReportedCall& call) {
  std::ostringstream line;
  // Detail goes last because it is free text: ParseReport stops cutting after the seventh tab, so
  // tabs inside it survive. The numbers have the stream's default six significant digits, so
  // 1234.5678 seconds is written as 1234.57.
  line << call.caller.index << '\t' << call.caller.name << '\t' << call.caller.alias << '\t'
       << call.outcome << '\t' << call.seconds << '\t' << Joined(call.marks) << '\t'
       << Joined(call.counts) << '\t' << call.detail;
  return line.str();
}

std::vector<ReportedCall> ParseReport(const std::string& tsv) {
  std::vector<ReportedCall> calls;
  int number = 0;
  for (std::string_view line : Split(tsv, '\n')) {
    ++number;
    // A text that ends in a line feed splits into a last empty part, which is no call. The number
    // is raised before this test, so later faults still name the right line.
    if (line.empty()) continue;
    const std::string where = "report line " + std::to_string(number);
    const std::vector<std::string_view> fields = Split(line, '\t', 8);
    if (fields.size() != 8) throw std::runtime_error(where + ": not eight fields");
    ReportedCall call;
    call.caller.index = NumberIn<int>(fields[0], where);
    call.caller.name = fields[1];
    call.caller.alias = fields[2];
    call.outcome = fields[3];
    // The outcome is checked here because CallsSummary counts whatever is neither scripted nor
    // fatal as failed; an unknown word would otherwise slip into that count.
    if (call.outcome != "scripted" && call.outcome != "failed" &&
        !call.outcome.starts_with("fatal:")) {
      throw std::runtime_error(where + ": no outcome \"" + call.outcome + "\"");
    }
    call.seconds = NumberIn<double>(fields[4], where);
    call.marks = Labelled<double>(fields[5], where);
    call.counts = Labelled<int>(fields[6], where);
    call.detail = fields[7];
    calls.push_back(std::move(call));
  }
  return calls;
}

std::string CallsSummary(const std::vector<ReportedCall>& calls, std::optional<double> seconds) {
  int scripted = 0, fatal = 0, failed = 0;
  std::map<std::string, int> codes;
  std::map<std::string, std::vector<double>> marks;
  std::map<std::string, std::vector<int>> counts;
  for (const ReportedCall& call : calls) {
    if (call.scripted()) {
      ++scripted;
    } else if (call.outcome.starts_with("fatal:")) {
      ++fatal;
      // Drops the six characters of "fatal:", so "fatal:57" is counted under "57". The codes are
      // text, so they are listed in text order, "10" before "9".
      ++codes[call.outcome.substr(6)];
    } else {
      ++failed;
    }
    // An entry comes into being only with its first value, so Spread never gets an empty list.
    // Calls without a label are left out of its figures, not counted as zero.
    for (const auto& [label, milliseconds] : call.marks) marks[label].push_back(milliseconds);
    for (const auto& [label, seen] : call.counts) counts[label].push_back(seen);
  }
  std::ostringstream line;
  // One decimal for the seconds, the rate and the marks; the integer counts print unchanged.
  line.setf(std::ios::fixed);
  line.precision(1);
  line << calls.size() << " calls";
  if (seconds) {
    line << " in " << *seconds << " s (" << static_cast<double>(calls.size()) / *seconds
         << " calls/s)";
  }
  line << ": " << scripted << " as scripted, " << fatal << " through the fatal-error screen";
  for (const auto& [code, count] : codes) line << " (Error Code " << code << " x" << count << ")";
  line << ", " << failed << " failed";
  for (const auto& [label, values] : marks) {
    line << "; " << label << " after ";
    Spread(line, values);
    line << " ms (min/median/max)";
  }
  for (const auto& [label, values] : counts) {
    line << "; " << label << " ";
    Spread(line, values);
    line << " (min/median/max)";
  }
  return line.str();
}

std::vector<std::string> CheckCalls(const std::vector<ReportedCall>& calls,
                                    const CallExpectations& expected) {
  std::vector<std::string> faults;
  if (calls.empty()) faults.push_back("no call was reported");
  for (const ReportedCall& call : calls) {
    const std::string who = call.caller.name + ": ";
    if (expected.outcome && call.outcome != *expected.outcome) {
      faults.push_back(who + "ended " + call.outcome + ", not " + *expected.outcome +
                       (call.detail.empty() ? "" : " (" + call.detail + ")"));
    }
    for (const auto& [label, value] : expected.counts) {
      const auto counted = std::find_if(call.counts.begin(), call.counts.end(),
                                        [&](const auto& count) { return count.first == label; });
      // A label the call never counted is a fault of its own, even when the expected value is 0.
      if (counted == call.counts.end()) {
        faults.push_back(who + "counted no " + label);
      } else if (counted->second != value) {
        faults.push_back(who + label + "=" + std::to_string(counted->second) + ", not " +
                         std::to_string(value));
      }
    }
    // The range is half open: with 2 and 5 expected, a call of 2 s passes and one of 5 s does not.
    if (expected.seconds &&
        (call.seconds < expected.seconds->first || call.seconds >= expected.seconds->second)) {
      std::ostringstream fault;
      fault << who << "lasted " << call.seconds << " s, not from " << expected.seconds->first
            << " to under " << expected.seconds->second;
      faults.push_back(fault.str());
    }
  }
  // all_of is true for an empty list, so without the emptiness test a run with no calls would get
  // this fault on top of the first one.
  if (expected.some_cut_off && !calls.empty() &&
      std::all_of(calls.begin(), calls.end(), [](const auto& call) { return call.scripted(); })) {
    faults.push_back("every call went as scripted: none was cut off");
  }
  return faults;
}

std::string CallerListOf(const std::vector<ReportedCall>& calls, bool scripted) {
  std::string list;
  for (const ReportedCall& call : calls) {
    if (call.scripted() != scripted) continue;
    list += call.caller.name + "\t" + call.caller.alias + "\t" + std::to_string(call.caller.index) +
            "\n";
  }
  return list;
}

}  // namespace hgp::testing
