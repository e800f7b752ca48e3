/*
 * Reads one advert, or the whole market, into memory. ReadCatalogue takes the area names first,
 * then lists the advert directory once and hands the entries of the wanted areas to ReadAdvert,
 * which answers with a record, a problem to tell or the word that the file is gone. A problem goes
 * into the catalogue's `skipped` and the reading goes on; a missing area list, an unknown area or
 * a directory that cannot be listed ends it with a ToolFailure.
 */
#include "tools/advert_catalogue.hpp"

#include <map>

#include "adverts/area_selection.hpp"
#include "tools/tool_failure.hpp"

namespace hgp::tools {

// `advert` is filled only when `gone` is false and `problem` is empty. A file too short to be an
// advert still fills `stored`, so a caller must test `advert`, not `stored`, before it uses the
// record.
AdvertReading ReadAdvert(adverts::AdvertStore& store, const AdvertEntry& entry) {
  AdvertReading reading;
  if (entry.entry.kind != HomeEntry::Kind::kFile) {
    reading.problem = std::string(DescribeKind(entry.entry.kind)) + ", not an advert: not read";
    return reading;
  }
  // An empty file is no advert; the store would remove it as a browse does, which is no
  // listing's business.
  if (entry.entry.size == 0) {
    reading.gone = true;
    return reading;
  }
  try {
    reading.stored = store.Read({entry.name.number, entry.entry.name});
  } catch (const platform::DoorError& error) {
    reading.problem = std::string("cannot be read: ") + error.what();
    return reading;
  }
  // Nothing: it went meanwhile (deleted by a node), or was emptied since it was listed.
  if (!reading.stored) {
    reading.gone = true;
    return reading;
  }
  reading.advert = reading.stored->record;
  if (!reading.advert) {
    reading.problem = "too short to be an advert (no description): a browse ends at it";
  }
  return reading;
}

Catalogue ReadCatalogue(platform::Files& files, std::string_view door_path,
                        std::optional<int> only_area, ProgressLine& progress) {
  const std::string list_path = std::string(door_path) + "\\" + adverts::kAreaListFile;
  const std::optional<std::vector<std::string>> names = adverts::ReadAreaNames(files, list_path);
  if (!names) {
    throw ToolFailure("there is no area list " + files.HostPath(list_path) +
                      " (or it is empty): the door has no areas");
  }
  // Areas count from 1: with 12 names in the list, 0 and 13 are both refused.
  if (only_area && (*only_area < 1 || *only_area > static_cast<int>(names->size()))) {
    throw ToolFailure("there is no area " + std::to_string(*only_area) + ": " +
                      files.HostPath(list_path) + " lists " + std::to_string(names->size()));
  }
  Catalogue catalogue;
  // From an area's number to its index in `catalogue.areas`. The two part ways when one area is
  // asked for: with `only_area` 5 the vector has one element and this map holds 5 -> 0.
  std::map<int, size_t> area_at;
  for (int number = 1; number <= static_cast<int>(names->size()); ++number) {
    if (only_area && number != *only_area) continue;
    area_at[number] = catalogue.areas.size();
    catalogue.areas.push_back({number, (*names)[number - 1], {}});
  }

  const RecordDirectory<AdvertEntry> listing = ListAdverts(files, door_path);
  if (!listing.listed.empty()) {
    throw ToolFailure("the advert directory " + files.HostPath(listing.path) +
                      " cannot be listed: " + listing.listed);
  }
  adverts::AdvertStore store(files, door_path);
  size_t read = 0;
  for (const AdvertEntry& entry : listing.records) {
    const auto area = area_at.find(entry.name.area);
    // An advert of an area beyond the list, or outside the one asked for, is passed over unread
    // and without a line in `skipped`.
    if (area == area_at.end()) continue;
    const AdvertReading reading = ReadAdvert(store, entry);
    ++read;
    progress.Update([&] { return Counted(read) + " adverts read"; });
    if (!reading.problem.empty()) {
      catalogue.skipped.push_back(files.HostPath(listing.path + entry.entry.name) + ": " +
                                  reading.problem);
    }
    // An advert that is gone drops out here silently, as its `problem` is empty.
    if (!reading.advert) continue;
    catalogue.areas[area->second].adverts.push_back(
        {entry.name.number,
         adverts::AdvertStore::FileName(adverts::AreaKey(entry.name.area), entry.name.number),
         *reading.advert});
  }
  progress.Finish();
  return catalogue;
}

}  // namespace hgp::tools
