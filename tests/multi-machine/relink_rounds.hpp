// A record removed on one machine and made again under its name on another, round after
// round, and read at once on the others: each must read the new file whole, never find
// it missing (ENOENT), never a handle gone stale (ESTALE), never the old contents from a
// cache. The door's repost of an advert number rests on exactly this.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace hgp::testing {

struct RelinkTally {
  int rounds = 0;
  int errors = 0;                  // reads that found nothing, or failed
  int stale = 0;                   // reads of other contents than the round's
  std::vector<std::string> notes;  // one for each of those: "m1 round 7: not there"

  std::string Summary() const;
};

// Each round removes `name` in `remove_in`, writes "round N\r\n" to a temporary in
// `link_in` and links it under `name` there, as the door does, then reads `name` in each
// of `read_in` (a label and the directory, the same one as each machine mounts it).
RelinkTally RelinkRounds(const std::filesystem::path& remove_in,
                         const std::filesystem::path& link_in,
                         const std::vector<std::pair<std::string, std::filesystem::path>>& read_in,
                         const std::string& name, int rounds);

}  // namespace hgp::testing
