/*
 * Checks the configuration, the caller registry and the lock-out list of a home, and puts what it
 * finds in a shared HomeReport in terms of what a call would meet. The configuration is read first
 * into a ConfigReading, which CheckConfig then judges against the home's directory. The registry
 * and the lock-out list go through one reader that reports its own failures, so their checks only
 * have to tell a missing or empty file from an unreadable one. The registry check also hands back
 * the set of known caller numbers for later use.
 */
#include "startup/start_files_check.hpp"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/files/line_reader.hpp"
#include "platform/text/text.hpp"
#include "startup/caller_registry.hpp"
#include "startup/door_config.hpp"
#include "tools/progress_line.hpp"

namespace hgp::startup {

namespace {

// Signs, blanks and empty text fail, so std::stoi can't throw for lack of a number on text that
// passes.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of a file in the home, read without a probe (which would remove an
// empty file): nothing when it is missing or empty.
std::optional<std::string> ReadWhole(platform::Files& files, std::string_view name,
                                     platform::ReadLimit limit, platform::FoundEntry& found,
                                     tools::HomeReport& report) {
  // Filled in before any return, because the caller needs the entry's kind and size to tell why no
  // bytes came back.
  found = files.Find(name);
  if (found.entry.kind == platform::EntryKind::kNone) return std::nullopt;
  if (found.entry.kind != platform::EntryKind::kFile) {
    report.Find(found.host, "not a file: every call ends on Error Code 75 where it reads it");
    return std::nullopt;
  }
  // An empty file isn't reported here; what it means is left to the caller.
  if (found.entry.size == 0) return std::nullopt;
  try {
    return files.ReadBytes(name, limit);
  } catch (const platform::DoorError& error) {
    report.Find(found.host, std::string("cannot be read: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace

// Reads without reporting: problems go into the result, since one user puts them in a report and
// another throws them. Whenever door_path is left unset, problem says why.
ConfigReading ReadConfigOf(platform::Files& files) {
  ConfigReading config;
  const platform::FoundEntry found = files.Find(kConfigFile);
  config.host = found.host;
  if (found.entry.kind == platform::EntryKind::kNone ||
      (found.entry.kind == platform::EntryKind::kFile && found.entry.size == 0)) {
    config.problem = "missing or empty: the next caller, whoever it is, meets the first-run set-up";
    return config;
  }
  // Set before the read, so a file that is there but can't be read still counts as found.
  config.found = true;
  try {
    platform::LineReader lines(files.ReadBytes(kConfigFile, kConfigReadLimit),
                               platform::LineBreaks::kCrLfOrLf, found.host);
    const std::string home = lines.ReadLine();
    if (lines.AtEnd()) {
      config.problem = "holds one line, no sysop's name: every call ends on Error Code 62";
      return config;
    }
    config.door_path = home;
  } catch (const platform::DoorError& error) {
    config.problem = std::string("cannot be read: ") + error.what();
  }
  return config;
}

void CheckConfig(platform::Files& files, const ConfigReading& config, const std::string& home,
                 tools::HomeReport& report) {
  if (!config.door_path) {
    report.Find(config.host, config.problem);
    return;
  }
  const std::string named = files.HostPath(*config.door_path);
  std::error_code error;
  // The error code keeps a path that can't be examined from throwing; it counts as no directory
  // and is reported.
  if (!std::filesystem::is_directory(named, error)) {
    // equivalent asks whether both paths lead to the same directory, so a symbolic link or another
    // spelling of the home passes.
    report.Find(config.host, "line 1 names " + *config.door_path + " (" + named +
                                 "), which is no directory: every call ends on Error Code 76");
  } else if (!std::filesystem::equivalent(named, home, error)) {
    report.Find(config.host,
                "line 1 names " + *config.door_path + " (" + named +
                    "), not this directory: calls started here show the screens, adverts and "
                    "mail of that one");
  }
}

std::optional<std::set<std::string>> CheckRegistry(platform::Files& files,
                                                   tools::HomeReport& report) {
  // Set before the first return, so the report has the cap even when there is no registry.
  report.caller_cap = kHighestCallerNumber;
  platform::FoundEntry found;
  const std::optional<std::string> bytes =
      ReadWhole(files, kRegistryFile, kRegistryLimit, found, report);
  if (!bytes) {
    // A registry that is missing or empty has no callers, which is an answer: the empty set. The
    // nullopt below means the callers are unknown, and ReadWhole has already reported why.
    if (found.entry.kind == platform::EntryKind::kNone ||
        (found.entry.kind == platform::EntryKind::kFile && found.entry.size == 0)) {
      report.Note(found.host, "not there yet: no caller has come");
      return std::set<std::string>();
    }
    return std::nullopt;
  }
  platform::LineReader lines(*bytes, platform::LineBreaks::kCrLfOrLf, found.host);
  std::set<std::string> callers;
  std::map<int32_t, std::pair<std::string, size_t>> numbers;    // number: name, pair
  std::map<std::string, std::pair<std::string, size_t>> names;  // name: number, pair
  int32_t previous = 0;
  size_t pair = 0;
  while (!lines.AtEnd()) {
    const std::string name = lines.ReadLine();
    ++pair;
    const std::string at = "pair " + tools::Counted(pair) + " (lines " +
                           std::to_string(2 * pair - 1) + " and " + std::to_string(2 * pair) + ")";
    // The file ended after a name, so there is no number to check and nothing more to read.
    if (lines.AtEnd()) {
      report.Find(found.host, at + ": the name \"" + name +
                                  "\" has no number line after it: a new caller's call ends on "
                                  "Error Code 62");
      break;
    }
    const std::string number_line(platform::TrimBlanks(lines.ReadLine()));
    // Counted before the number is judged, so a caller with a bad number is still in the total.
    ++report.callers;
    // The order matters: with digits only and at most five of them, std::stoi gets 99999 at the
    // most and can't overflow. 40000 gets that far and fails against the cap; 123456 is refused by
    // its length.
    if (!AllDigits(number_line) || number_line.size() > 5 ||
        std::stoi(number_line) > kHighestCallerNumber) {
      report.Find(found.host, at + ": the number \"" + number_line + "\" of " + name +
                                  " is not a caller number from 1 to 32767");
      // A pair with a bad number is left out of the number, name and order checks that follow.
      continue;
    }
    const int32_t number = std::stoi(number_line);
    // The number is turned to text again before padding, so 7 and 007 in the registry give the
    // same entry.
    callers.insert(PadCallerNumber(std::to_string(number)));
    // The first holder stays in the map, so a third caller with the same number is also compared
    // with the first. A number already taken skips the order check, which would only report the
    // same pair again.
    if (const auto taken = numbers.find(number); taken != numbers.end()) {
      report.Find(found.host, at + ": number " + std::to_string(number) + " is given to " + name +
                                  " and to " + taken->second.first + " (pair " +
                                  tools::Counted(taken->second.second) +
                                  "): they share a mailbox and each other's adverts");
    } else {
      numbers[number] = {name, pair};
      // previous is the highest number so far, not the one just before. After 5, 9, 7, 8 both 7
      // and 8 are reported, each as coming after 9.
      if (number <= previous) {
        report.Find(found.host, at + ": number " + std::to_string(number) + " of " + name +
                                    " comes after " + std::to_string(previous) +
                                    ": numbers out of order; the next new caller gets the last "
                                    "pair's number and one, which may be given already");
      }
    }
    // Names are compared exactly as they stand in the file, and the first pair is kept, as it is
    // the one the door finds.
    if (const auto twice = names.find(name); twice != names.end()) {
      report.Find(found.host, at + ": " + name + " is registered twice (number " + number_line +
                                  ", and " + twice->second.first + " in pair " +
                                  tools::Counted(twice->second.second) +
                                  "): the door always finds the first");
    } else {
      names[name] = {number_line, pair};
    }
    previous = std::max(previous, number);
  }
  const int32_t last = numbers.empty() ? 0 : previous;
  if (last >= kHighestCallerNumber) {
    report.Find(found.host,
                "the registry has given its last number, 32,767: new callers are "
                "turned away");
  }
  return callers;
}

void CheckLockOutList(platform::Files& files, tools::HomeReport& report) {
  const platform::FoundEntry found = files.Find(kLockOutFile);
  if (found.entry.kind == platform::EntryKind::kNone) return;
  // Tested before the read, so that a list over the limit gets a finding with its size and the
  // read isn't tried at all.
  if (found.entry.kind == platform::EntryKind::kFile && found.entry.size > kLockOutLimit.bytes) {
    report.Find(found.host, tools::Counted(found.entry.size) +
                                " bytes, over the 1 MB the door reads: every call ends on Error "
                                "Code 75");
    return;
  }
  platform::FoundEntry read;
  const std::optional<std::string> bytes =
      ReadWhole(files, kLockOutFile, kLockOutLimit, read, report);
  // Either the list is empty, which is no fault, or ReadWhole has already reported the reason.
  if (!bytes) return;
  platform::LineReader lines(*bytes, platform::LineBreaks::kCrLfOrLf, found.host);
  size_t entries = 0;
  // Each line counts as one entry, a blank one too.
  for (; !lines.AtEnd(); lines.ReadLine()) ++entries;
  report.Note(found.host, tools::Counted(found.entry.size) + " bytes, " + tools::Counted(entries) +
                              (entries == 1 ? " entry" : " entries"));
}

}  // namespace hgp::startup
