// How a new record (an advert, a message) gets its number while other nodes save
// theirs: the lowest number the listing does not hold, taken only by creating its file,
// which fails when another node was first; then the directory is listed again and the
// next free number tried. No number is looked at on its own.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "call/record_walk.hpp"

namespace hgp::call {

// The lowest number from 1 to `highest` that neither `listed` (rising numbers) nor
// `taken` (rising) holds; nothing when every one is.
std::optional<int> LowestFreeNumber(const std::vector<RecordWalk::Listed>& listed,
                                    const std::vector<int>& taken, int highest);

// What a listing says is taken: the records, and the numbers of anything else that has
// a record's name.
struct TakenNumbers {
  std::vector<RecordWalk::Listed> records;  // rising numbers
  std::vector<int> strays;                  // rising
};

// Saves a new record under the lowest free number of what `list()` lists: `create(n)`
// makes the file of number n only if nothing has its name, and answers whether it did.
// The number it was saved under; nothing when every number up to `highest` is taken.
std::optional<int> SaveUnderLowestFree(const std::function<TakenNumbers()>& list,
                                       const std::function<bool(int number)>& create, int highest);

}  // namespace hgp::call
