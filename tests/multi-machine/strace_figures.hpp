// Where one call's time went, from the table `strace -c -w` writes: the system calls by
// the wall time spent in them, without the door's waits for its caller and its pauses
// (poll, ppoll and the sleeps), which are no cost of the file system.
#pragma once

#include <string>
#include <vector>

namespace hgp::testing {

struct SystemCallTime {
  std::string name;
  double seconds = 0;
  int calls = 0;
};

// The table's rows as strace sorted them (the most time first), waits and the total left
// out; lines that are no row (the heading, the rules) are passed over.
std::vector<SystemCallTime> SystemCallTimes(const std::string& strace_table);

// "    openat             12.34 ms in    50 calls", one a line, for the first `most`.
std::string SystemCallFigures(const std::vector<SystemCallTime>& times, size_t most);

}  // namespace hgp::testing
