/*
 * Removes and remakes one file round after round with plain POSIX calls, and tallies what each
 * reading directory shows. RelinkRounds throws when a step of the removing or linking side fails,
 * which ends the run, while a failed or outdated read is counted, noted and followed by the next
 * read.
 */
#include "relink_rounds.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace hgp::testing {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(path.string());
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The close comes first in the test so that the descriptor is given back even after a failed
  // write. Its own result matters too: a network file system may report a write error only at
  // close.
  if (close(fd) != 0 || !written) Fail(path.string());
}

// The file's bytes, or the reason there are none.
bool ReadWhole(const fs::path& path, std::string& bytes, std::string& problem) {
  struct stat status;
  // An empty file is reported like a missing one, and so is any failure of stat, whatever its
  // errno.
  if (stat(path.c_str(), &status) != 0 || status.st_size == 0) {
    problem = "not there";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  bytes.clear();
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      problem = std::strerror(errno);
      close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

}  // namespace

std::string RelinkTally::Summary() const {
  return std::to_string(rounds) + " rounds: " + std::to_string(errors) +
         " errors (ENOENT, ESTALE), " + std::to_string(stale) + " old or wrong contents";
}

RelinkTally RelinkRounds(const fs::path& remove_in, const fs::path& link_in,
                         const std::vector<std::pair<std::string, fs::path>>& read_in,
                         const std::string& name, int rounds) {
  RelinkTally tally;
  const fs::path temporary = link_in / ".hgp-repost.tmp";
  for (int round = 1; round <= rounds; ++round) {
    // The name need not exist before round 1, so ENOENT is no failure here.
    if (unlink((remove_in / name).c_str()) != 0 && errno != ENOENT) Fail("unlink " + name);
    // The number makes each round's bytes differ, so a reader that still gets "round 6" in round 7
    // is found out.
    const std::string contents = "round " + std::to_string(round) + "\r\n";
    WriteWhole(temporary, contents);
    // link never replaces an existing name: if `link_in` still shows the removed file, this fails
    // and the run ends.
    if (link(temporary.c_str(), (link_in / name).c_str()) != 0) Fail("link " + name);
    if (unlink(temporary.c_str()) != 0) Fail("unlink " + temporary.string());
    for (const auto& [label, directory] : read_in) {
      const std::string where = label + " round " + std::to_string(round) + ": ";
      std::string bytes, problem;
      if (!ReadWhole(directory / name, bytes, problem)) {
        ++tally.errors;
        tally.notes.push_back(where + problem);
      } else if (bytes != contents) {
        ++tally.stale;
        tally.notes.push_back(where + "read \"" + bytes + "\"");
      }
    }
    ++tally.rounds;
  }
  // The last round leaves its file linked; this takes it away.
  if (unlink((link_in / name).c_str()) != 0 && errno != ENOENT) Fail("unlink " + name);
  return tally;
}

}  // namespace hgp::testing
