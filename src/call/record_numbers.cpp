#include "call/record_numbers.hpp"

#include <algorithm>
#include <iterator>

namespace hgp::call {

std::optional<int> LowestFreeNumber(const std::vector<RecordWalk::Listed>& listed,
                                    const std::vector<int>& taken, int highest) {
  auto next_listed = listed.begin();
  for (int number = 1; number <= highest; ++number) {
    while (next_listed != listed.end() && next_listed->number < number) ++next_listed;
    const bool a_record = next_listed != listed.end() && next_listed->number == number;
    if (!a_record && !std::binary_search(taken.begin(), taken.end(), number)) return number;
  }
  return std::nullopt;
}

std::optional<int> SaveUnderLowestFree(const std::function<TakenNumbers()>& list,
                                       const std::function<bool(int number)>& create, int highest) {
  // Numbers other nodes took after a listing that did not show them yet: on a network
  // file system a listing may lag a moment behind a link another machine made.
  std::vector<int> tried;
  for (;;) {
    TakenNumbers taken = list();
    std::vector<int> not_free;
    std::merge(taken.strays.begin(), taken.strays.end(), tried.begin(), tried.end(),
               std::back_inserter(not_free));
    const std::optional<int> number = LowestFreeNumber(taken.records, not_free, highest);
    if (!number || create(*number)) return number;
    tried.insert(std::upper_bound(tried.begin(), tried.end(), *number), *number);
  }
}

}  // namespace hgp::call
