// The lines of a text file the door shares between nodes, for the bed's checks: each
// ended by CR LF, and a file that stops inside a line is one written half-way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hgp::testing {

struct CrLfLines {
  std::vector<std::string> lines;         // without their CR LF
  std::optional<std::string> unfinished;  // what follows the last CR LF, when anything does
  std::optional<size_t> bare_break_line;  // the first line (from 1) holding a CR or an LF
};

CrLfLines SplitCrLf(const std::string& bytes);

}  // namespace hgp::testing
