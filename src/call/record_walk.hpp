// A walk through the numbered records of one advert area or one mailbox, as a browse or
// a reading makes it: the directory is listed once when the walk begins, its numbers
// are visited in rising order, and it is listed again only when they run out, or when
// the record chosen turns out to be no record. A listing again holds what other nodes
// saved meanwhile, above the walk's place or below it, so nothing saved before the walk
// ends is left unseen. A number the walk has passed is not visited again in the same
// walk. The walk is a plain value: a screen carries it in the value it hands on.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/record_directory.hpp"

namespace hgp::call {

class RecordWalk {
 public:
  // A record as the listing named it: its number and its name as the host spells it.
  struct Listed {
    int number = 0;
    std::string name;
    bool operator==(const Listed&) const = default;
  };

  // True when the last listing holds no record left to visit: time to list again.
  bool RunOut() const { return ahead_.empty(); }
  // A new listing of the records, in any order: the walk goes on through those it has
  // not passed, lowest number first.
  void NewListing(std::vector<Listed> listing);
  // The next record to visit, taken from the walk; nothing when it has run out.
  std::optional<Listed> TakeNext();

  // The walk does not come back to `number`: it was shown, or is no record.
  void Pass(int number);
  // A number passed whose record has left the directory since, so that a record saved
  // under it later is another, to be visited.
  void Unpass(int number);

  // One step of the walk: the next record whose file is a record now, as `read` gives
  // it (`read(listed, found)`: the record, or nothing and what its read found), listing
  // with `list()` when the walk begins or runs out, and again when the file chosen is
  // gone, empty or no record. The number of a file that is empty or no record is passed;
  // one whose file is gone is not, as a record saved under it later is another, to be
  // visited. Nothing once a listing holds no number the walk has not passed. The number
  // of the record found is not passed: that is the caller's to say.
  template <class Record, class List, class Read>
  std::optional<Record> Step(List list, Read read);

  bool operator==(const RecordWalk&) const = default;

 private:
  std::vector<Listed> ahead_;  // falling numbers: the next is the last
  std::vector<int> passed_;    // rising
};

template <class Record, class List, class Read>
std::optional<Record> RecordWalk::Step(List list, Read read) {
  using Found = platform::RecordDirectory::Found;
  bool listed_now = false;
  // Numbers found gone in this step: a listing that names one again is taken at its word
  // no longer, so a name no read can find never holds the walk.
  std::vector<int> gone;
  for (;;) {
    if (RunOut()) {
      if (listed_now) return std::nullopt;
      NewListing(list());
      listed_now = true;
      continue;
    }
    const Listed next = *TakeNext();
    Found found = Found::kMissing;
    if (std::optional<Record> record = read(next, found)) return record;
    if (found == Found::kMissing &&
        std::find(gone.begin(), gone.end(), next.number) == gone.end()) {
      gone.push_back(next.number);
    } else {
      Pass(next.number);
    }
    // The listing is out of date: another node has been at the directory since.
    NewListing(list());
    listed_now = true;
  }
}

}  // namespace hgp::call
