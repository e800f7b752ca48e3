// --check-home over ADDS and MESSAGES: each record read through its store, its fields
// held against what the door writes, and the temporaries and the empty files that are
// garbage removed by --repair through the same removal the door uses.
#include <map>

#include "adverts/advert_store.hpp"
#include "call/probe_file.hpp"
#include "doorkit/output/proper_name.hpp"
#include "mail/mail_store.hpp"
#include "platform/text/text.hpp"
#include "tools/advert_catalogue.hpp"
#include "tools/home_check.hpp"
#include "tools/listing_text.hpp"
#include "tools/record_directories.hpp"

namespace hgp::tools {

namespace {

// What the door writes at most: an item and a price of 62 characters, description lines
// of 59, message lines of 67.
constexpr size_t kLongestItem = 62;
constexpr size_t kLongestPrice = 62;
constexpr size_t kLongestDescriptionLine = 59;
constexpr size_t kLongestMessageLine = 67;
constexpr size_t kMessageLines = 3 + mail::kTextLines;
// Bounds what is read just to count lines. Only a count below kMessageLines matters, so the start
// of a long file is enough.
constexpr platform::ReadLimit kMessageCountLimit{64 << 10, platform::ReadLimit::Beyond::kLeft};

// Minutes, hours and days each begin at two, so they need no singular, and the rest of a division
// is dropped: 119 is "119 seconds", 120 is "2 minutes", 7199 is "119 minutes", 172800 is "2 days".
std::string Age(std::time_t seconds) {
  if (seconds < 120) return std::to_string(seconds) + " seconds";
  if (seconds < 7200) return std::to_string(seconds / 60) + " minutes";
  if (seconds < 2 * 86400) return std::to_string(seconds / 3600) + " hours";
  return std::to_string(seconds / 86400) + " days";
}

// Sorts each temporary by kind, then by age, and only then looks at request.repair: what is not a
// plain file, or may still be in the middle of a save, is never deleted, even with --repair.
void CheckTemporaries(platform::Files& files, const HomeCheckRequest& request,
                      const std::string& directory, const std::vector<HomeEntry>& temporaries,
                      HomeReport& report) {
  for (const HomeEntry& entry : temporaries) {
    const std::string path = directory + entry.name;
    const std::string host = files.HostPath(path);
    const std::time_t age = request.now - entry.modified;
    if (entry.kind != HomeEntry::Kind::kFile) {
      report.Find(host, std::string(DescribeKind(entry.kind)) + " named as a temporary");
      continue;
    }
    // A file dated later than request.now has a negative age; it counts as new, is kept, and is
    // shown as 0 seconds old. An age of exactly kStaleTemporarySeconds is still new.
    if (age <= kStaleTemporarySeconds) {
      report.Note(host,
                  "a record being saved now (" + Age(std::max<std::time_t>(age, 0)) + " old)");
      continue;
    }
    const std::string what =
        "a temporary " + Age(age) + " old, left by a door stopped while it saved a record";
    if (!request.repair) {
      report.Find(host, what + ": --repair removes it");
      continue;
    }
    try {
      // Deletion comes before the entry in report.removed, so a deletion that throws is not listed
      // as done.
      files.Delete(path);
      report.removed.push_back({host, what});
    } catch (const platform::DoorError& error) {
      // A file that went away after the listing is what the repair wanted anyway: it is neither a
      // finding nor counted as removed here.
      if (error.number() != platform::kFileNotFound) {
        report.Find(host, what + "; cannot be removed: " + error.what());
      }
    }
  }
}

// An empty record file is no record: the door removes it when it meets one, as its probe
// does here for --repair. True when the entry was empty (and so needs no more checks).
bool CheckEmpty(platform::Files& files, const HomeCheckRequest& request, const HomeEntry& entry,
                const std::string& path, std::string_view kind, HomeReport& report) {
  // The size is the one seen when the directory was listed. Directories and other kinds go on to
  // the caller's later checks, whatever size they show.
  if (entry.kind != HomeEntry::Kind::kFile || entry.size != 0) return false;
  const std::string host = files.HostPath(path);
  const std::string what =
      "empty, no " + std::string(kind) + " (the door removes it when it meets it)";
  if (!request.repair) {
    report.Find(host, what + ": --repair removes it");
    return true;
  }
  try {
    // The probe looks at the file afresh, so the listed size alone does not decide. Only an answer
    // of kAbsent is put down as a removal; any other answer adds nothing to the report.
    if (call::ProbeFile(files, path) == call::Presence::kAbsent)
      report.removed.push_back({host, what});
  } catch (const platform::DoorError& error) {
    report.Find(host, what + "; cannot be removed: " + error.what());
  }
  // True even when the removal failed: the caller skips the entry either way, so an empty file is
  // never counted as an advert or message.
  return true;
}

// Without a list of callers in the request every number passes, so no finding says that a caller
// is missing when there is nothing to compare with.
bool KnownCaller(const HomeCheckRequest& request, const mail::Mailbox& number) {
  return !request.callers || request.callers->contains(number.number());
}

// The caller number where answers go (an advert's poster, a message's sender): one the
// door can write to, and a caller's.
void CheckAddress(const HomeCheckRequest& request, const std::string& number,
                  const std::string& which, const std::string& host, HomeReport& report) {
  // Two separate tests: first whether the text can be a mailbox at all, then whether that mailbox
  // belongs to a caller. The second needs the Mailbox made by the first.
  if (const std::optional<mail::Mailbox> address = mail::Mailbox::Of(number)) {
    if (!KnownCaller(request, *address)) {
      report.Find(host, which + " " + address->number() +
                            ", is no caller in HGPUSERS.INF: answers go to nobody");
    }
  } else {
    // This text failed Mailbox::Of and may hold control bytes, so it goes through ShownText before
    // it reaches the report.
    report.Find(host, which + " \"" + ShownText(number) +
                          "\", is not a caller number: answers are refused");
  }
}

void CheckNameCase(const HomeEntry& entry, const std::string& host, HomeReport& report) {
  if (entry.name != platform::UpperCase(entry.name)) {
    report.Find(host,
                "named in small letters; the door names its files in capitals (found "
                "all the same)");
  }
}

// Each field is tested on its own, so one advert can bring several findings. Nothing is changed
// here, with or without --repair.
void CheckAdvertFields(const HomeCheckRequest& request, const AdvertEntry& entry,
                       const adverts::AdvertRecord& advert, const std::string& host,
                       HomeReport& report) {
  // Fails for a wrong shape and also for a day the calendar lacks, such as 02-30-2024.
  if (!ReadDoorDate(advert.date_posted)) {
    report.Find(host, "line 1, the date posted, \"" + ShownText(advert.date_posted) +
                          "\" is not a date (MM-DD-YYYY): --expire-adverts keeps it");
  }
  if (advert.poster_alias != platform::UpperCase(advert.poster_alias)) {
    report.Find(host, "line 3, the alias \"" + ShownText(advert.poster_alias) +
                          "\", is not in capitals as the door writes it");
  }
  CheckAddress(request, advert.poster_number, "line 4, the poster's number", host, report);
  // A length of exactly 62 passes. The figure is repeated in the words of the finding, here and
  // for the price, so constant and text change together.
  if (advert.item_name.size() > kLongestItem) {
    report.Find(host, "line 5, the item, is " + std::to_string(advert.item_name.size()) +
                          " characters long; the door writes at most 62");
  }
  if (advert.price.size() > kLongestPrice) {
    report.Find(host, "line 6, the price, is " + std::to_string(advert.price.size()) +
                          " characters long; the door writes at most 62");
  }
  for (size_t line = 0; line < advert.description.size(); ++line) {
    if (advert.description[line].size() > kLongestDescriptionLine) {
      report.Find(host, "line " + std::to_string(7 + line) + " is " +
                            std::to_string(advert.description[line].size()) +
                            " characters long; the door writes description lines of at most 59");
    }
  }
  // Without areas_known the count in report.areas says nothing, and adverts could be reported as
  // out of reach for no reason. With 3 areas known, area 3 passes and area 4 is found.
  if (report.areas_known && entry.name.area > static_cast<int>(report.areas)) {
    report.Find(host, "area " + std::to_string(entry.name.area) + " is not in HGPAREAS.CFG (" +
                          std::to_string(report.areas) + " areas): no caller can reach it");
  }
}

}  // namespace

// Goes through the directory once, in the order of the listing, and fills report.bytes and
// report.adverts_per_area on the way. CheckMessageFiles sums those counts for its progress line,
// so this runs first if the line is to show them.
void CheckAdvertFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                      ProgressLine& progress) {
  const RecordDirectory<AdvertEntry> listing = ListAdverts(files, request.home);
  // With no listing there is nothing to check or count; one finding stands for the whole
  // directory.
  if (!listing.listed.empty()) {
    report.Find(files.HostPath(listing.path), "cannot be listed: " + listing.listed);
    return;
  }
  CheckTemporaries(files, request, listing.path, listing.temporaries, report);
  adverts::AdvertStore store(files, request.home);
  size_t looked_at = 0;
  for (const AdvertEntry& entry : listing.records) {
    ++looked_at;
    progress.Update([&] { return Counted(looked_at) + " adverts checked"; });
    const std::string path = listing.path + entry.entry.name;
    const std::string host = files.HostPath(path);
    // Added before the empty and unreadable files drop out, so the total covers each plain file
    // named as an advert, readable or not.
    if (entry.entry.kind == HomeEntry::Kind::kFile) report.bytes += entry.entry.size;
    if (CheckEmpty(files, request, entry.entry, path, "advert", report)) continue;
    CheckNameCase(entry.entry, host, report);
    const AdvertReading reading = ReadAdvert(store, entry);
    // Gone since the listing, so it is no fault of the home and is not counted.
    if (reading.gone) continue;
    // Counted before the reading is judged: an advert that is there but cannot be read still
    // belongs to its area's total.
    ++report.adverts_per_area[entry.name.area];
    if (!reading.advert) {
      report.Find(host, reading.problem);
      continue;
    }
    CheckAdvertFields(request, entry, *reading.advert, host, report);
  }
}

// Follows the same path as CheckAdvertFiles, but also gathers the messages by mailbox, so that a
// mailbox without a caller is reported once at the end and not for each message.
void CheckMessageFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                       ProgressLine& progress) {
  const RecordDirectory<MessageEntry> listing = ListMessages(files, request.home);
  if (!listing.listed.empty()) {
    report.Find(files.HostPath(listing.path), "cannot be listed: " + listing.listed);
    return;
  }
  CheckTemporaries(files, request, listing.path, listing.temporaries, report);
  mail::MailStore store(files, request.home);
  std::map<std::string, size_t> mailboxes;  // number: messages
  size_t adverts = 0;
  for (const auto& [area, count] : report.adverts_per_area) adverts += count;
  size_t looked_at = 0;
  for (const MessageEntry& entry : listing.records) {
    ++looked_at;
    progress.Update([&] {
      return Counted(adverts) + " adverts and " + Counted(looked_at) + " messages checked";
    });
    const std::string path = listing.path + entry.entry.name;
    const std::string host = files.HostPath(path);
    if (entry.entry.kind == HomeEntry::Kind::kFile) report.bytes += entry.entry.size;
    if (CheckEmpty(files, request, entry.entry, path, "message", report)) continue;
    CheckNameCase(entry.entry, host, report);
    // Must come before the read below, which is meant for plain files; CheckEmpty lets other kinds
    // through.
    if (entry.entry.kind != HomeEntry::Kind::kFile) {
      report.Find(host, std::string(DescribeKind(entry.entry.kind)) + ", not a message: not read");
      continue;
    }
    std::optional<mail::StoredMessage> stored;
    size_t lines = 0;
    try {
      // The store reads a message whatever its length; how many lines the file has is
      // counted from its bytes, by the same line rules.
      platform::LineReader counter(files.ReadBytes(path, kMessageCountLimit),
                                   platform::LineBreaks::kCrLfOrLf);
      // Each ReadLine moves past one line, so the loop ends with the number of lines in what was
      // read.
      for (; !counter.AtEnd(); ++lines) counter.ReadLine();
      stored = store.Read(entry.name.mailbox, {entry.name.number, entry.entry.name});
    } catch (const platform::DoorError& error) {
      // A message deleted between the listing and the read is passed over in silence; other errors
      // become findings. Both leave the message out of the counts below.
      if (error.number() != platform::kFileNotFound) {
        report.Find(host, std::string("cannot be read: ") + error.what());
      }
      continue;
    }
    if (!stored) continue;  // gone meanwhile: a reading on some node was first
    const mail::MailMessage& message = stored->message;
    // Unlike adverts, messages are counted only once they have been read.
    ++report.messages;
    ++mailboxes[entry.name.mailbox.number()];
    // Only too few lines are reported; a longer file passes this test.
    if (lines < kMessageLines) {
      report.Find(host, "only " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                            "; the door writes 13");
    }
    CheckAddress(request, message.sender_number, "line 1, the sender's number", host, report);
    // ProperName is applied to the stored name and the two compared: a name that it would alter is
    // not in the door's form. The finding shows both.
    if (message.sender != doorkit::ProperName(message.sender)) {
      report.Find(host, "line 2, the sender \"" + ShownText(message.sender) +
                            "\", is not in the letter case the door writes (\"" +
                            ShownText(doorkit::ProperName(message.sender)) + "\")");
    }
    for (size_t line = 0; line < message.text.size(); ++line) {
      if (message.text[line].size() > kLongestMessageLine) {
        report.Find(host, "line " + std::to_string(4 + line) + " is " +
                              std::to_string(message.text[line].size()) +
                              " characters long; the door writes at most 67");
      }
    }
  }
  // Counts mailboxes with at least one message that was read. It is not set when the directory
  // could not be listed.
  report.mailboxes = mailboxes.size();
  for (const auto& [number, count] : mailboxes) {
    // The map keeps only the number's text, so the Mailbox is made again for the lookup. The map
    // sorts as text: 1001 comes before 999.
    const std::optional<mail::Mailbox> mailbox = mail::Mailbox::Of(number);
    if (mailbox && !KnownCaller(request, *mailbox)) {
      // Follows the naming of the files: a three-digit number gives 005*.MSG, a longer one takes
      // the hyphen, as in 1001-*.MSG.
      const std::string pattern = number + (number.size() > 3 ? "-" : "") + "*.MSG";
      report.Find(files.HostPath(listing.path) + "/" + pattern,
                  "the mailbox of caller " + number + ", whom HGPUSERS.INF does not know: " +
                      Counted(count) + (count == 1 ? " message" : " messages") + " nobody reads");
    }
  }
}

}  // namespace hgp::tools
