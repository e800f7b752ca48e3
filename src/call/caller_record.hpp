// The current caller: one record for the whole call, filled from the drop file at
// start-up and read by every screen. Its fields are text, as the kit receives them.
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
  std::string DropFilePath;  // the command-line tail, leading blanks gone, upper-cased
  DropFileFormat DropFileKind = DropFileFormat::kNotRecognised;
  std::string CallerName;  // trimmed and capitalised
  std::string Alias;       // as the drop file holds it; the caller's name when it held none
  std::string PortText;    // "0" is a local call without a modem
  std::string BaudText;
  std::string MinutesLeft;
  std::string SecurityLevel;
  std::string EmulationText = "1";  // every caller is driven in ANSI
  std::string Location;
  std::string CallerNumber;  // set when the caller is registered
  bool SysopMode = false;    // set when the configuration is read
};

}  // namespace hgp::call
