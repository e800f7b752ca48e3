// What a directory of records that nodes on several machines write at once must hold:
// each file named as the door names its records, each the whole record its writer's call
// left (byte for byte), one for each writer, and no temporary file of a write that never
// finished. The adverts of an area and the messages of a mailbox are two such parts.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "call_script.hpp"

namespace hgp::testing {

// What a file's name says.
struct NameReading {
  enum class Kind { kRecord, kOtherPart, kNoRecord };
  Kind kind = Kind::kNoRecord;
  int number = 0;     // a record's, of the part checked
  std::string fault;  // a record's name not as the door writes it, when not empty
};

// What the calls left to be found, and where leeway is allowed: the same for every part.
struct RecordExpectations {
  ScriptFields fields;                                // the run's, as the calls had them
  std::vector<ScriptCaller> required;                 // each has exactly one record
  std::vector<ScriptCaller> allowed;                  // each has one or none (cut off mid-way)
  std::map<std::string, std::string> caller_numbers;  // name -> number, from the registry
  bool numbers_without_gaps = false;  // nothing was deleted: numbers run 1, 2, 3 ...
  bool temporaries_allowed = false;   // a machine lost its mount while writing
};

struct RecordRules : RecordExpectations {
  std::string kind;     // "advert": for what is found
  std::string part;     // "area 001"
  std::string wrote;    // "posted": what the writer did
  std::string written;  // "posted": what was done to the record
  std::function<NameReading(const std::string& name)> read_name;
  size_t writer_line = 0;  // the line (from 0) naming the writer
  std::function<std::string(const ScriptCaller&)> writer_text;  // what that line holds for one
  // The lines a writer's call leaves (each ended by CR LF in the file), with {number}
  // (the record's) and {caller-number} (the writer's) besides the caller's own {name},
  // {alias} and {index}, the run's fields and what `own_fields` adds.
  std::vector<std::string> record_template;
  // Adds the fields one record's own lines give ({date}); a fault, when they are wrong.
  std::function<std::optional<std::string>(const std::vector<std::string>& lines,
                                           ScriptFields& fields)>
      own_fields;
};

struct RecordReport {
  std::string kind;
  int records = 0;
  int temporaries = 0;  // unfinished writes' files in the directory
  int highest_number = 0;
  std::vector<std::string> faults;  // empty when the part is sound

  std::string Summary() const;
};

// `files`: every file in the directory, name -> bytes.
RecordReport CheckRecords(const std::map<std::string, std::string>& files,
                          const RecordRules& rules);

// A caller number as it names files and records: three digits at least.
std::string PaddedNumber(const std::string& number);

// True for the name a write gives its file before linking it into place.
bool IsTemporaryName(const std::string& name);

}  // namespace hgp::testing
