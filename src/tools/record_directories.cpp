/*
 * Lists a directory of the door and sorts its entries by name into records, temporaries and
 * others. ListAdverts and ListMessages each give ListRecords a directory and a name reader, then
 * put the records in order themselves, since only they know the key. A failed listing comes back
 * with its reason and no entries.
 */
#include "tools/record_directories.hpp"

#include <algorithm>
#include <optional>
#include <variant>

namespace hgp::tools {

namespace {

// ReadName gives an optional name, and Record is built from the entry and that name. The records
// are returned unsorted.
template <typename Record, typename ReadName>
RecordDirectory<Record> ListRecords(const platform::Files& files, std::string directory,
                                    ReadName read_name) {
  RecordDirectory<Record> listing;
  listing.path = std::move(directory);
  std::variant<std::vector<HomeEntry>, UnlistedDirectory> listed =
      ListHomeEntries(files, listing.path);
  if (const auto* unlisted = std::get_if<UnlistedDirectory>(&listed)) {
    // An empty text means success to callers, so a failure without a reason must still be given
    // one.
    listing.listed = unlisted->reason.empty() ? "cannot be listed" : unlisted->reason;
    return listing;
  }
  for (HomeEntry& entry : std::get<std::vector<HomeEntry>>(listed)) {
    if (auto name = read_name(entry.name)) {
      listing.records.push_back(Record{std::move(entry), *name});
    } else if (IsTemporaryName(entry.name)) {
      listing.temporaries.push_back(std::move(entry));
    } else {
      listing.others.push_back(std::move(entry));
    }
  }
  const auto by_name = [](const HomeEntry& a, const HomeEntry& b) { return a.name < b.name; };
  std::sort(listing.temporaries.begin(), listing.temporaries.end(), by_name);
  std::sort(listing.others.begin(), listing.others.end(), by_name);
  return listing;
}

}  // namespace

RecordDirectory<AdvertEntry> ListAdverts(const platform::Files& files, std::string_view door_path) {
  RecordDirectory<AdvertEntry> listing =
      ListRecords<AdvertEntry>(files, std::string(door_path) + "\\ADDS\\", ReadAdvertName);
  std::sort(listing.records.begin(), listing.records.end(),
            [](const AdvertEntry& a, const AdvertEntry& b) {
              // Compares numbers, not file names: area first, then advert, so advert 9 of area 2
              // comes before its advert 10.
              return std::pair(a.name.area, a.name.number) < std::pair(b.name.area, b.name.number);
            });
  return listing;
}

RecordDirectory<MessageEntry> ListMessages(const platform::Files& files,
                                           std::string_view door_path) {
  RecordDirectory<MessageEntry> listing =
      ListRecords<MessageEntry>(files, std::string(door_path) + "\\MESSAGES\\", ReadMessageName);
  std::sort(listing.records.begin(), listing.records.end(),
            [](const MessageEntry& a, const MessageEntry& b) {
              const auto key = [](const MessageEntry& m) {
                // The mailbox number is text; as an integer 999 sorts before 1001, which text
                // order would reverse.
                return std::pair(std::stoi(m.name.mailbox.number()), m.name.number);
              };
              return key(a) < key(b);
            });
  return listing;
}

}  // namespace hgp::tools
