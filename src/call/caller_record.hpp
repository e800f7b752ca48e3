// The current caller: one record for the whole call, filled from the drop file at
// start-up and read by every screen. Its fields are text, as the kit receives them.
// They are spelt as every record's fields are, the system's own words in their order
// (CallerName is caller_name, SysopMode sysop_mode).
#pragma once

#include <cstdint>
#include <string>

namespace hgp::call {

// Which drop file filled the record (the values are those the door has always used).
enum class DropFileFormat : int8_t {
  kNotRecognised = -1,
  kNone = 0,  // started without a drop file: a local call with fixed defaults
  kDoorSys = 1,
  kEzydropSec = 2,
  kDoor32Sys = 3,
  kDorinfoDef = 4,  // DORINFO1.DEF, or DORINFOx.DEF for node x
  kChainTxt = 5,    // WWIV's CHAIN.TXT
};

struct CallerRecord {
  std::string drop_file_path;  // the command-line tail, leading blanks gone, upper-cased
  DropFileFormat drop_file_kind = DropFileFormat::kNotRecognised;
  std::string caller_name;  // trimmed and capitalised
  std::string alias;        // as the drop file holds it; the caller's name when it held none
  std::string port_text;    // "0" is a local call without a modem
  std::string baud_text;
  std::string minutes_left;
  std::string security_level;
  std::string emulation_text = "1";  // every caller is driven in ANSI
  std::string location;
  std::string caller_number;  // set when the caller is registered
  bool sysop_mode = false;    // set when the configuration is read
};

}  // namespace hgp::call
