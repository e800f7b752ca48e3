// How many of a phase's writes have reached the shared home, as one machine reads it: the
// bed lets a machine's mount die once some have landed and the rest are under way.
// Each writer is known by its caller: a registering caller by its pair in the registry, a
// poster by its alias (in capitals) on an advert's third line, a refused caller by a line
// of the refused-delete log that begins with its name, an answering caller by its alias on
// a message's second line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "call_script.hpp"

namespace hgp::testing {

struct FaultWriters {
  std::vector<ScriptCaller> registering;
  std::vector<ScriptCaller> posting;
  std::vector<ScriptCaller> refused;
  std::vector<ScriptCaller> answering;
};

// What the home holds now: the registry's and the log's bytes, and the files of an area
// and of MESSAGES (name -> bytes).
struct HomeRecords {
  std::string registry;
  std::string log;
  size_t log_lines_before = 0;  // the log's lines from before the phase, not counted
  std::map<std::string, std::string> adverts;
  std::map<std::string, std::string> messages;
};

// The writes of `writers` found in `home`, each writer's at most once.
int LandedWrites(const HomeRecords& home, const FaultWriters& writers);

}  // namespace hgp::testing
