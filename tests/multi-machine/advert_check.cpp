/*
 * Judges what one advert area's directory holds after concurrent posting. CheckAdverts fills a
 * RecordRules with what is particular to adverts (how a file name reads, which line names the
 * writer, which fields a record supplies for its own template) and leaves the walk over the files
 * to CheckRecords. ReadAdvertName is the name rule handed over there, and it also works alone for
 * callers that only need to tell an area's adverts from other files.
 */
#include "advert_check.hpp"

#include <cctype>
#include <regex>

namespace hgp::testing {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

NameReading ReadAdvertName(const std::string& name, const std::string& area_key) {
  static const std::regex advert_name("_([0-9]{3,})_([0-9]{3,6})\\.ADD");
  std::smatch parts;
  NameReading reading;
  if (!std::regex_match(name, parts, advert_name)) return reading;
  if (parts[1] != area_key) {
    reading.kind = NameReading::Kind::kOtherPart;
    return reading;
  }
  reading.kind = NameReading::Kind::kRecord;
  // The pattern allows at most six digits, so the conversion cannot overflow an int.
  reading.number = std::stoi(parts[2]);
  // Four digits and more are not padded: _001_1000.ADD, never _001_0999.ADD.
  if (parts[2].str() != PaddedNumber(std::to_string(reading.number))) {
    reading.fault = name + " is not the name of advert " + std::to_string(reading.number);
  }
  return reading;
}

RecordReport CheckAdverts(const std::map<std::string, std::string>& files,
                          const AdvertExpectations& expected) {
  RecordRules rules;
  static_cast<RecordExpectations&>(rules) = expected;
  rules.kind = "advert";
  rules.part = "area " + expected.area_key;
  rules.wrote = "posted";
  rules.written = "posted";
  // The lambdas hold `expected` by reference, so `rules` must not outlive this call.
  rules.read_name = [&expected](const std::string& name) {
    return ReadAdvertName(name, expected.area_key);
  };
  rules.writer_line = 2;
  rules.writer_text = [](const ScriptCaller& caller) { return Upper(caller.alias); };
  rules.record_template = expected.advert_template;
  rules.own_fields = [&expected](const std::vector<std::string>& lines, ScriptFields& fields) {
    fields["date"] = lines[0];
    fields["ALIAS"] = lines[2];  // the poster's, found by it
    std::optional<std::string> fault;
    if (!expected.dates.contains(lines[0])) {
      fault = "is dated \"" + lines[0] + "\", on no day of the run";
    }
    return fault;
  };
  return CheckRecords(files, rules);
}

}  // namespace hgp::testing
