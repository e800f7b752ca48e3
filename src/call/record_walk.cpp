/*
 * Keeps a walk's two sorted lists: ahead_ falls, so the next record comes off the back, and
 * passed_ rises without duplicates, as its binary searches need.
 */
#include "call/record_walk.hpp"

#include <algorithm>

namespace hgp::call {

void RecordWalk::NewListing(std::vector<Listed> listing) {
  // The new listing replaces ahead_ whole, so only passed_ keeps visited numbers out: with 1 and 2
  // passed, a listing of 3, 1, 5 leaves 5, 3.
  std::erase_if(listing, [this](const Listed& record) {
    return std::binary_search(passed_.begin(), passed_.end(), record.number);
  });
  // The lowest last, where it is taken from.
  std::sort(listing.begin(), listing.end(),
            [](const Listed& a, const Listed& b) { return a.number > b.number; });
  ahead_ = std::move(listing);
}

std::optional<RecordWalk::Listed> RecordWalk::TakeNext() {
  if (ahead_.empty()) return std::nullopt;
  Listed next = std::move(ahead_.back());
  ahead_.pop_back();
  return next;
}

void RecordWalk::Pass(int number) {
  const auto at = std::lower_bound(passed_.begin(), passed_.end(), number);
  if (at == passed_.end() || *at != number) passed_.insert(at, number);
}

void RecordWalk::Unpass(int number) {
  const auto at = std::lower_bound(passed_.begin(), passed_.end(), number);
  if (at != passed_.end() && *at == number) passed_.erase(at);
}

}  // namespace hgp::call
