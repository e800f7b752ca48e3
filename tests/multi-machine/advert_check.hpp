// What an advert area must hold after nodes on several machines have posted into it at
// once: each file named as the door names adverts, each the whole advert its poster's
// call wrote (byte for byte, the date aside), each poster's once, and no temporary file
// of a write that never finished.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "call_script.hpp"
#include "record_files_check.hpp"

namespace hgp::testing {

struct AdvertExpectations : RecordExpectations {
  std::string area_key;  // 001
  // The lines a poster's call writes (each ended by CR LF in the file), with {date},
  // {number}, {caller-number} and {ALIAS} (the alias upper-cased) besides the caller's
  // own {name}, {alias} and {index} and the run's fields.
  std::vector<std::string> advert_template;
  std::set<std::string> dates;  // the days the posting may have taken
};

// What an entry's name in ADDS says, for the area `area_key` (001).
NameReading ReadAdvertName(const std::string& name, const std::string& area_key);

// `files`: every file in ADDS, name -> bytes.
RecordReport CheckAdverts(const std::map<std::string, std::string>& files,
                          const AdvertExpectations& expected);

}  // namespace hgp::testing
