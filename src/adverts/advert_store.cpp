/*
 * Keeps each advert in a file of its own, named by area and number, and finds it again by that
 * name. ListAll supplies the listing behind List, NextFreeNumber and SaveAs, with NumberOf judging
 * the names. Saving runs from Add through SaveAs, and reading runs through ReadAs whether it
 * begins at Read, Find or Next. Remove needs the bytes of an earlier read. No listing is kept
 * between calls.
 */
#include "adverts/advert_store.hpp"

#include <algorithm>

#include "call/record_numbers.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::adverts {

namespace {

// An advert file is about a kilobyte at most; what lies beyond this is never an advert's.
constexpr platform::ReadLimit kAdvertLimit{64 * 1024, platform::ReadLimit::Beyond::kLeft};
// Numbers beyond this are no advert's a door wrote (its numbers are counted from 1).
constexpr int32_t kLargestNumber = 999'999'999;

// Both FileName and NumberOf rest on this padding: a change here changes which existing files
// still count as adverts.
std::string NumberKey(int number) {
  return platform::ZeroPadded(std::to_string(number), 3);
}

// `bytes` with line 2, the advert's number as it was written, made `number`.
std::string Renumbered(std::string_view bytes, int number) {
  // With number 12, "D\r\n5\r\nX" has its line ends at 2 and 5; "D\r\n" is kept, "12" written, and
  // the rest taken from the "\r" at 4, so the line keeps its own kind of ending. Bytes without two
  // line ends come back unchanged.
  const size_t first_end = bytes.find('\n');
  if (first_end == std::string_view::npos) return std::string(bytes);
  const size_t second_end = bytes.find('\n', first_end + 1);
  if (second_end == std::string_view::npos) return std::string(bytes);
  const bool crlf = second_end > first_end + 1 && bytes[second_end - 1] == '\r';
  return std::string(bytes.substr(0, first_end + 1)) + std::to_string(number) +
         std::string(bytes.substr(crlf ? second_end - 1 : second_end));
}

}  // namespace

std::string AreaKey(int area_number) {
  return NumberKey(area_number);
}

AdvertStore::AdvertStore(platform::Files& files, std::string_view door_path, StrayEntry stray)
    : directory_(files, std::string(door_path) + "\\ADDS"), stray_(std::move(stray)) {}

std::string AdvertStore::FileName(std::string_view area_key, int number) {
  return "_" + std::string(area_key) + "_" + NumberKey(number) + ".ADD";
}

std::optional<int> AdvertStore::NumberOf(std::string_view area_key, std::string_view file) {
  // _AAA_NNN.ADD: the area's own prefix, digits, and the extension in any case.
  const size_t prefix = area_key.size() + 2;
  // The length is tested first, so the indexing after it stays inside the name. It also demands at
  // least one digit: _001_.ADD has 9 characters, not more than 5 + 4, and is refused.
  if (file.size() <= prefix + 4 || file[0] != '_' || file.substr(1, area_key.size()) != area_key ||
      file[prefix - 1] != '_' ||
      !platform::SameIgnoringCase(file.substr(file.size() - 4), ".ADD")) {
    return std::nullopt;
  }
  const std::string_view digits = file.substr(prefix, file.size() - prefix - 4);
  const std::optional<int32_t> number = platform::ReadDigitsOnly(digits, kLargestNumber);
  // Only the name FileName gives: _001_0005.ADD is no advert's.
  if (!number || *number < 1 || NumberKey(*number) != digits) return std::nullopt;
  return *number;
}

AdvertStore::Listing AdvertStore::ListAll(std::string_view area_key) {
  // The door writes its names with the extension in capitals, the rest being digits.
  return call::ListRecords(
      directory_, [&](std::string_view name) { return NumberOf(area_key, name); }, ".ADD", stray_);
}

std::vector<ListedAdvert> AdvertStore::List(std::string_view area_key) {
  return ListAll(area_key).records;
}

int AdvertStore::NextFreeNumber(std::string_view area_key) {
  // Strays count as taken: with adverts 1, 2 and 4 and a directory named for 3, the answer is 5.
  // Nothing is reserved by asking; SaveAs makes its own choice.
  const Listing listing = ListAll(area_key);
  return *call::LowestFreeNumber(listing.records, listing.strays, kLargestNumber);
}

int AdvertStore::Add(std::string_view area_key, const AdvertRecord& record) {
  // The number is part of the file's text, so the text is made anew for each number tried.
  return SaveAs(area_key, [&](int number) { return AdvertFileText(record, number); });
}

int AdvertStore::SaveAs(std::string_view area_key,
                        const std::function<std::string(int number)>& bytes_for) {
  const std::optional<int> saved = call::SaveUnderLowestFree(
      [&] { return ListAll(area_key); },
      [&](int number) {
        // Creating the file is what claims the number; any answer but kCreated means this number
        // was not won.
        return directory_.Create(FileName(area_key, number), bytes_for(number)) ==
               platform::Creation::kCreated;
      },
      kLargestNumber);
  if (!saved) {
    throw platform::DoorError(platform::kOverflow,
                              "area " + std::string(area_key) + ": every advert number is taken");
  }
  return *saved;
}

// `found` is set before any return, so that Find and Next can tell a file that is gone from one
// that is there but no advert.
std::optional<StoredAdvert> AdvertStore::ReadAs(std::string_view area_key,
                                                const ListedAdvert& advert, Found& found) {
  platform::RecordDirectory::Read read = directory_.ReadRecord(advert.name, kAdvertLimit);
  found = read.found;
  // Filled before the outcome is looked at, because the empty case hands it to Remove.
  StoredAdvert stored{std::string(area_key), advert.number, advert.name, std::move(read.bytes), {}};
  switch (read.found) {
    case Found::kRecord:
      break;
    case Found::kMissing:
      return std::nullopt;
    case Found::kEmpty:
      try {
        // Removed by content, not by name alone: a file that another node has filled since the
        // read is not the empty one seen here.
        Remove(stored);
      } catch (const platform::DoorError&) {
        // A directory that does not let it go: it is no advert all the same.
      }
      return std::nullopt;
    case Found::kNotAFile:
      if (stray_) stray_(platform::JoinHostPath(directory_.host(), advert.name));
      return std::nullopt;
  }
  platform::LineReader lines(stored.bytes, platform::LineBreaks::kCrLfOrLf,
                             platform::JoinHostPath(directory_.host(), advert.name));
  // The record may come out as nothing; the advert is still returned, with its bytes, so callers
  // must test `record` before using it.
  stored.record = ReadAdvertLines(lines);
  return stored;
}

std::optional<StoredAdvert> AdvertStore::Read(const ListedAdvert& advert) {
  // The area is in the file's name, between its two underscores.
  const size_t second = advert.name.find('_', 1);
  const std::string area_key =
      second == std::string::npos ? std::string() : advert.name.substr(1, second - 1);
  Found found;
  return ReadAs(area_key, advert, found);
}

std::optional<StoredAdvert> AdvertStore::Find(std::string_view area_key, int number) {
  const std::string file = FileName(area_key, number);
  Found found;
  std::optional<StoredAdvert> advert = ReadAs(area_key, {number, file}, found);
  // Only a missing file is worth a listing. One that is empty or no regular file has been dealt
  // with by ReadAs and ends the search.
  if (advert || found != Found::kMissing) return advert;
  for (const ListedAdvert& listed : List(area_key)) {
    // Reached for a name spelt otherwise, such as _001_005.add on a host that tells case apart;
    // the spelling already tried is not read again.
    if (listed.number == number && listed.name != file) return ReadAs(area_key, listed, found);
  }
  return std::nullopt;
}

std::optional<StoredAdvert> AdvertStore::Next(std::string_view area_key, call::RecordWalk& walk) {
  std::optional<StoredAdvert> advert = walk.Step<StoredAdvert>(
      [&] { return List(area_key); },
      [&](const ListedAdvert& listed, Found& found) { return ReadAs(area_key, listed, found); });
  // Marks the number as passed in the caller's walk, so the next call goes on after it. A caller
  // that drops the walk would be shown the same advert again.
  if (advert) walk.Pass(advert->number);
  return advert;
}

Removal AdvertStore::Remove(const StoredAdvert& advert) {
  return directory_.RemoveIfHolding(
      advert.file, advert.bytes, kAdvertLimit, [&](const std::string& bytes) {
        SaveAs(advert.area_key, [&](int number) { return Renumbered(bytes, number); });
      });
}

}  // namespace hgp::adverts
