/*
 * Picks out of a GlusterFS log the lines that need explaining. LogFindings cuts the log into
 * lines, keeps those whose level IsWarningOrWorse accepts, and drops the ones for which
 * ExpectedBecause finds a reason in the table of known patterns. The table is compiled once and
 * shared by later calls. What remains is returned unchanged and in log order.
 */
#include "gluster_log.hpp"

#include <regex.h>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace hgp::testing {

namespace {

// An empty `because` would make its pattern useless, since ExpectedBecause returns an empty text
// to say that nothing matched.
struct Expected {
  const char* pattern;  // POSIX extended, as grep -E reads it
  const char* because;
};

// clang-format off
const Expected kExpected[] = {
    {"File exists|EEXIST",
     "a create that lost its race to another client warns on the client and errs on the brick"},
    {"set-ctime-mdata failed \\[(No such file or directory|Stale file handle)\\]",
     "a record removed by renaming it to a name of its own and unlinking it at once leaves "
     "the rename's keeping of times with no file to keep them on"},
    {"posix_store_mdata_xattr.*\\[No such file or directory\\]",
     "the same rename's times, on the brick"},
    {"posix_set_mdata_xattr_legacy_files.*\\[No such file or directory\\]",
     "the same rename's times, on the brick"},
    {"STAT\\(\\) [^ ]*/\\.hgp-[^ ]*\\.tmp => -1 \\(Stale file handle\\)",
     "a listing looks at the age of each temporary it meets, and another node's is gone by "
     "then"},
    {"STAT\\(\\) <gfid:[^>]*> => -1 \\(Stale file handle\\)",
     "the same, by its gfid when the client knew it from the listing"},
    {"fuse_setlk_cbk.*Interrupted system call",
     "a door that gives up its wait for the registry's lock interrupts its request"},
    {"server4_lk_cbk", "the same interrupted lock request, on the brick"},
    {"__inode_unlink.*dentry not found",
     "removing a message whose name the client keeps no entry for (entry-timeout=0)"},
    {"Transport endpoint is not connected|disconnected from|remote operation failed|"
     "failed to submit message|Reply submission failed|__socket_rwv|cleanup_and_exit|stale rpc",
     "a client killed, or a client and a brick stopped, with requests in flight"},
    {"ulimit|max open fd|open file descriptors",
     "a glusterd without the right to raise its file limit complains at start"},
    {"DL open failed|glusterd_crt_georep_folders|gf_store_handle_retrieve|"
     "glusterd_op_stage_set_volume",
     "a glusterd starting afresh in a directory of its own, and its volumes' first settings"},
};
// clang-format on

// The patterns compiled as POSIX's own extended expressions, so that each means what it
// means to grep -E.
class CompiledPatterns {
 public:
  // compiled_[i] belongs to kExpected[i], so an index found in one is valid in the other.
  // REG_NOSUB asks only whether a line matches, which is why Matching passes no room for
  // positions.
  CompiledPatterns() : compiled_(std::size(kExpected)) {
    for (size_t i = 0; i < compiled_.size(); ++i) {
      if (regcomp(&compiled_[i], kExpected[i].pattern, REG_EXTENDED | REG_NOSUB) != 0) {
        throw std::logic_error(std::string("no expression: ") + kExpected[i].pattern);
      }
    }
  }
  ~CompiledPatterns() {
    // regcomp allocates memory that the vector knows nothing of, so each expression needs its own
    // regfree.
    for (regex_t& pattern : compiled_) regfree(&pattern);
  }
  // A copy would hold the same regcomp memory, and both destructors would free it.
  CompiledPatterns(const CompiledPatterns&) = delete;
  CompiledPatterns& operator=(const CompiledPatterns&) = delete;

  // The first pattern `line` holds, or none.
  std::optional<size_t> Matching(const std::string& line) const {
    // Table order decides when several patterns fit a line: the reason given is that of the
    // earliest one.
    for (size_t i = 0; i < compiled_.size(); ++i) {
      if (regexec(&compiled_[i], line.c_str(), 0, nullptr, 0) == 0) return i;
    }
    return std::nullopt;
  }

 private:
  std::vector<regex_t> compiled_;
};

}  // namespace

bool IsWarningOrWorse(const std::string& line) {
  if (!line.starts_with("[")) return false;
  const size_t close = line.find(']');
  // The level is the three characters after the first closing bracket, so they must exist. In "[t]
  // E [x]" the bracket is at 2 and characters 3 to 5 are " E "; "[t] E" has length 5, less than 6,
  // and is refused.
  if (close == std::string::npos || line.size() < close + 4) return false;
  const std::string_view level = std::string_view(line).substr(close + 1, 3);
  return level == " E " || level == " W " || level == " C ";
}

std::string ExpectedBecause(const std::string& line) {
  // Built at the first call and kept until the program ends, so the patterns are not compiled
  // again for each log line.
  static const CompiledPatterns patterns;
  const std::optional<size_t> matching = patterns.Matching(line);
  return matching ? kExpected[*matching].because : "";
}

std::vector<std::string> LogFindings(const std::string& log, size_t most) {
  std::vector<std::string> findings;
  size_t start = 0;
  // Stops as soon as `most` findings are held, so the rest of a long log is not read; with `most`
  // at 0 nothing is.
  while (start < log.size() && findings.size() < most) {
    size_t end = log.find('\n', start);
    // A last line without a line feed is still looked at. `start` then lands one past the log's
    // size, which ends the loop.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // The level is tested first, so the expressions run only on warnings and worse.
    if (IsWarningOrWorse(line) && ExpectedBecause(line).empty()) findings.push_back(line);
    start = end + 1;
  }
  return findings;
}

}  // namespace hgp::testing
