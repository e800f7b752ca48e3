/*
 * Takes down adverts older than a given number of days, or says which ones would go. ExpireAdverts
 * goes once through the directory listing, reads each entry with ReadAdvert and sorts it as gone,
 * unreadable, undated, young enough or stale. A stale one is removed by the store, then told on
 * `out`, then written to the expiry log. A log that fails stops the run at once, so at most one
 * removal lacks its log line.
 */
#include "tools/advert_expiry.hpp"

#include <chrono>

#include "adverts/advert_store.hpp"
#include "tools/advert_catalogue.hpp"
#include "tools/listing_text.hpp"
#include "tools/record_directories.hpp"
#include "tools/tool_failure.hpp"

namespace hgp::tools {

namespace {

// How long a line of the expiry log waits for another writer's to go in: a moment,
// unless one is stuck while it holds the log's lock.
constexpr std::chrono::seconds kLogLockWait{10};

CalendarDay DayOf(const platform::DateAndTime& when) {
  return {when.year, when.month, when.day};
}

}  // namespace

// AreaKey pads the advert's number as well as the area's, so area 1 and advert 3 come out as 001
// and 003.
std::string ExpiryLogLine(const platform::DateAndTime& when, int area, int number,
                          std::string_view posted, std::string_view alias, std::string_view item) {
  return platform::DateText(when) + " " + platform::TimeText(when) + " area " +
         adverts::AreaKey(area) + " advert " + adverts::AreaKey(number) + " posted " +
         ShownText(posted) + " by " + ShownText(alias) + ": " + ShownText(item);
}

ExpiryResult ExpireAdverts(platform::Files& files, std::string_view door_path,
                           const platform::WallClock& clock, const ExpiryRequest& request,
                           std::ostream& out, std::ostream& report, ProgressLine& progress) {
  // The clock is read once, so a run that passes midnight judges its adverts against one and the
  // same day, and its log lines all bear the time the run began.
  const platform::DateAndTime now = clock.Now();
  const long today = DayNumber(DayOf(now));
  const RecordDirectory<AdvertEntry> listing = ListAdverts(files, door_path);
  if (!listing.listed.empty()) {
    throw ToolFailure("the advert directory " + files.HostPath(listing.path) +
                      " cannot be listed: " + listing.listed);
  }
  const std::string log = std::string(door_path) + "\\" + std::string(kExpiryLogFile);
  adverts::AdvertStore store(files, door_path);
  ExpiryResult result;
  size_t looked_at = 0;
  for (const AdvertEntry& entry : listing.records) {
    ++looked_at;
    progress.Update([&] {
      return Counted(looked_at) + " of " + Counted(listing.records.size()) + " adverts, " +
             Counted(result.removed) + (request.dry_run ? " to remove" : " removed");
    });
    const std::string host = files.HostPath(listing.path + entry.entry.name);
    const AdvertReading reading = ReadAdvert(store, entry);
    // An advert that went meanwhile is counted nowhere, so `removed`, `kept` and `reported` may
    // add up to less than the listing.
    if (reading.gone) continue;
    if (!reading.advert) {
      progress.Finish();
      report << host << ": " << reading.problem << "; kept\n";
      ++result.reported;
      continue;
    }
    const adverts::AdvertRecord& advert = *reading.advert;
    const std::optional<CalendarDay> posted = ReadDoorDate(advert.date_posted);
    if (!posted) {
      progress.Finish();
      report << host << ": its date \"" << ShownText(advert.date_posted)
             << "\" is not a date (MM-DD-YYYY); kept\n";
      ++result.reported;
      continue;
    }
    // Whole days are compared: with `days` at 30, an advert posted 30 days ago stays and one
    // posted 31 days ago goes. A date still to come gives a negative age, so it stays too.
    if (today - DayNumber(*posted) <= request.days) {
      ++result.kept;
      continue;
    }
    const std::string what = "area " + std::to_string(entry.name.area) + ", advert " +
                             std::to_string(entry.name.number) + ", posted " + advert.date_posted +
                             " by " + ShownText(advert.poster_alias) + ": " +
                             ShownText(advert.item_name);
    progress.Finish();
    // A dry run turns back before the store and the log are touched, but counts in `removed` all
    // the same.
    if (request.dry_run) {
      out << "would remove " << host << " (" << what << ")\n";
      ++result.removed;
      continue;
    }
    // The store's removal: only while the file still holds the advert judged, since
    // another node may have deleted it and a caller posted a new one under its number.
    adverts::Removal removal;
    try {
      removal = store.Remove(*reading.stored);
    } catch (const platform::DoorError& error) {
      // One removal that fails ends the whole run. The removals before it are already on `out` and
      // in the log.
      throw ToolFailure(std::string("cannot remove ") + host + ": " + error.what());
    }
    // Another node deleted it first, so this run neither claims it on `out` nor logs it.
    if (removal == adverts::Removal::kGone) continue;
    if (removal == adverts::Removal::kChanged) {
      ++result.kept;  // a node replaced it meanwhile: the new advert is not stale
      continue;
    }
    // Flushed before the log is tried, so the removal has been told even if the log write then
    // fails.
    out << "removed " << host << " (" << what << ")\n" << std::flush;
    ++result.removed;
    try {
      if (!files.AppendLine(
              log,
              ExpiryLogLine(now, entry.name.area, entry.name.number, advert.date_posted,
                            advert.poster_alias, advert.item_name),
              kLogLockWait)) {
        // A false answer is taken as a wait cut short by a signal; other failures come as a
        // DoorError. Both stop the run, so that no further advert goes without a record.
        throw ToolFailure("removed " + host +
                          " but a signal cut short the wait to write the expiry log; stopped "
                          "there");
      }
    } catch (const platform::DoorError& error) {
      throw ToolFailure("removed " + host + " but cannot write the expiry log: " + error.what() +
                        "; stopped there");
    }
  }
  progress.Finish();
  return result;
}

}  // namespace hgp::tools
