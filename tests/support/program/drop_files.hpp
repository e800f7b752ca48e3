// Drop files for tests, as boards write them: a DOOR.SYS built from the lines the door
// reads (the rest left blank), or a real one from the corpus, and changes to one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hgp::testing {

// The lines of DOOR.SYS the door reads its caller from.
struct DoorSysCaller {
  std::string port = "COM1:";     // line 1
  std::string baud = "38400";     // line 2
  std::string name = "Jane Doe";  // line 10
  std::string security = "100";   // line 15
  std::string minutes = "60";     // line 19
  std::string graphics = "GR";    // line 20
  std::string alias = "Jane";     // line 36
  size_t lines = 36;              // 52 for the long layout
};

// A DOOR.SYS of `caller.lines` lines, each ended by CR LF.
std::string DoorSysFile(const DoorSysCaller& caller = {});

// The corpus's DOOR.SYS as ENiGMA writes it (52 lines, CR LF).
std::string CorpusDoorSys();

// `drop_file` (lines ended by CR LF) with line `number` (from 1) replaced by `text`.
std::string WithLine(const std::string& drop_file, size_t number, std::string_view text);
// The same, for the caller's name on line 10 of a DOOR.SYS.
std::string WithCallerName(const std::string& door_sys, const std::string& name);
// The first `count` lines of `drop_file`, each with its ending.
std::string FirstLines(const std::string& drop_file, size_t count);

}  // namespace hgp::testing
