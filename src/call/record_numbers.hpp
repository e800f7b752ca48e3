// The numbers of a directory of records (an advert area, a mailbox) as one listing gives
// them, and how a new record gets its number while other nodes save theirs: the lowest
// number the listing does not hold, taken only by creating its file, which fails when
// another node was first; then the directory is listed again and the next free number
// tried. No number is looked at on its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// One listing of `directory` read as the records of one area or mailbox: the names that
// `number_of` gives a number. Those the listing tells are regular files (or tells
// nothing of) are the records, in rising numbers; of names that differ only in case, one
// record to the door as to DOS, the one ending in `own_ending` (the door's own spelling)
// counts, else the first in byte order, as a path is resolved. The rest are strays, each
// told to `stray` (when given) by its host path.
TakenNumbers ListRecords(const platform::RecordDirectory& directory,
                         const std::function<std::optional<int>(std::string_view name)>& number_of,
                         std::string_view own_ending,
                         const std::function<void(const std::string& host_path)>& stray);

// Saves a new record under the lowest free number of what `list()` lists: `create(n)`
// makes the file of number n only if nothing has its name, and answers whether it did.
// The number it was saved under; nothing when every number up to `highest` is taken.
std::optional<int> SaveUnderLowestFree(const std::function<TakenNumbers()>& list,
                                       const std::function<bool(int number)>& create, int highest);

}  // namespace hgp::call
