/*
 * Turns one directory listing into sorted records and strays, and claims the lowest number that is
 * free by creating its file. SaveUnderLowestFree lists, asks LowestFreeNumber and tries to create,
 * round after round until a create succeeds or the numbers run out. The searches work only on
 * rising numbers, so whatever `list` returns must have the order ListRecords gives. Nothing is
 * kept between calls.
 */
#include "call/record_numbers.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace hgp::call {

std::optional<int> LowestFreeNumber(const std::vector<RecordWalk::Listed>& listed,
                                    const std::vector<int>& taken, int highest) {
  // Numbers and listing rise together, so next_listed never steps back. With 1, 2 and 4 listed and
  // 3 taken the answer is 5, or nothing when `highest` is 4.
  auto next_listed = listed.begin();
  for (int number = 1; number <= highest; ++number) {
    while (next_listed != listed.end() && next_listed->number < number) ++next_listed;
    const bool a_record = next_listed != listed.end() && next_listed->number == number;
    if (!a_record && !std::binary_search(taken.begin(), taken.end(), number)) return number;
  }
  return std::nullopt;
}

TakenNumbers ListRecords(const platform::RecordDirectory& directory,
                         const std::function<std::optional<int>(std::string_view name)>& number_of,
                         std::string_view own_ending,
                         const std::function<void(const std::string& host_path)>& stray) {
  TakenNumbers listing;
  directory.List([&](std::string_view name, platform::EntryKind kind) {
    const std::optional<int> number = number_of(name);
    if (!number) return;
    if (kind == platform::EntryKind::kFile || kind == platform::EntryKind::kNone) {
      listing.records.push_back({*number, std::string(name)});
    } else {
      listing.strays.push_back(*number);
      if (stray) stray(platform::JoinHostPath(directory.host(), name));
    }
  });
  using Listed = RecordWalk::Listed;
  // b_own and a_own are swapped on purpose: false sorts first, so within one number the name with
  // own_ending leads, and std::unique keeps the first of each run.
  std::sort(listing.records.begin(), listing.records.end(), [&](const Listed& a, const Listed& b) {
    const bool a_own = a.name.ends_with(own_ending);
    const bool b_own = b.name.ends_with(own_ending);
    return std::tie(a.number, b_own, a.name) < std::tie(b.number, a_own, b.name);
  });
  listing.records.erase(
      std::unique(listing.records.begin(), listing.records.end(),
                  [](const Listed& a, const Listed& b) { return a.number == b.number; }),
      listing.records.end());
  std::sort(listing.strays.begin(), listing.strays.end());
  return listing;
}

std::optional<int> SaveUnderLowestFree(const std::function<TakenNumbers()>& list,
                                       const std::function<bool(int number)>& create, int highest) {
  // Numbers other nodes took after a listing that did not show them yet: on a network
  // file system a listing may lag a moment behind a link another machine made.
  std::vector<int> tried;
  for (;;) {
    TakenNumbers taken = list();
    std::vector<int> not_free;
    // std::merge needs both lists rising; a number in both appears twice, which does not disturb
    // the binary search.
    std::merge(taken.strays.begin(), taken.strays.end(), tried.begin(), tried.end(),
               std::back_inserter(not_free));
    const std::optional<int> number = LowestFreeNumber(taken.records, not_free, highest);
    if (!number || create(*number)) return number;
    // Once here, a number is not offered again even if the next listing still lacks it, so the
    // loop makes at most `highest` attempts. Inserting at upper_bound keeps `tried` rising for the
    // merge.
    tried.insert(std::upper_bound(tried.begin(), tried.end(), *number), *number);
  }
}

}  // namespace hgp::call
