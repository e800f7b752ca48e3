/*
 * Cuts the bytes at each CR LF in one forward pass. A lone CR or LF stays inside its line, and
 * only the first such line is noted; an unfinished tail is not searched.
 */
#include "crlf_lines.hpp"

namespace hgp::testing {

CrLfLines SplitCrLf(const std::string& bytes) {
  CrLfLines result;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      result.unfinished = bytes.substr(start);
      break;
    }
    result.lines.push_back(bytes.substr(start, end - start));
    if (!result.bare_break_line && result.lines.back().find_first_of("\r\n") != std::string::npos) {
      result.bare_break_line = result.lines.size();
    }
    start = end + 2;
  }
  return result;
}

}  // namespace hgp::testing
