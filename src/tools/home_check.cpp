/*
 * Looks over a home's screens, area list, adverts, messages and refused-delete log, and gathers
 * the results in one HomeReport that the checks share. A fault in a file becomes a finding and the
 * next check still runs, so one pass tells the sysop as much as it can. CheckHomeFiles sets the
 * order; the checks of adverts and messages are declared in the header and work on the same
 * request and report.
 */
#include "tools/home_check.hpp"

#include <regex>
#include <string_view>
#include <variant>

#include "adverts/area_selection.hpp"
#include "platform/files/line_reader.hpp"
#include "tools/home_entries.hpp"
#include "tools/progress_line.hpp"

namespace hgp::tools {

namespace {

// `optional` decides how an absent screen is told: as a note when true, as a finding when false.
// An empty screen is a finding either way.
struct Screen {
  std::string_view name;
  bool optional;
};
// HGP-CONF.ANS is shown only by the first-run set-up, which a configured home never runs.
constexpr Screen kScreens[] = {
    {"HGP-EXEC.ANS", true},  {"HGP-MENU.ANS", false}, {"HGP-HELP.ANS", false},
    {"HGP-EXIT.ANS", true},  {"HGP-AREA.ANS", false}, {"HGP-ADD.ANS", false},
    {"HGP-LINE.ANS", false}, {"HGP-KILL.ANS", false}, {"HGP-MSG2.ANS", false},
    {"HGP-MSG.ANS", false},
};

// The refused-delete log is read to check it; a log past this is said to be long and
// read as far.
constexpr platform::ReadLimit kLogCheckLimit{64 << 20, platform::ReadLimit::Beyond::kLeft};

void CheckScreens(platform::Files& files, const HomeCheckRequest& request, HomeReport& report) {
  for (const Screen& screen : kScreens) {
    const std::string path = request.home + "\\" + std::string(screen.name);
    // Find gives the host path along with the entry, even when nothing is there, so a missing file
    // can be named as the sysop knows it.
    const platform::FoundEntry found = files.Find(path);
    const platform::EntryInfo& entry = found.entry;
    if (entry.kind == platform::EntryKind::kNone) {
      if (screen.optional) {
        report.Note(found.host, "not there; optional: nothing is shown in its place");
      } else {
        // The quoted message carries the DOS-style path, because that is what callers see; the
        // finding itself is filed under the host path.
        report.Find(found.host, "missing: callers see \"File Not Found: " + path +
                                    "\" in its place (--make-home puts the shipped one back)");
      }
    } else if (entry.kind == platform::EntryKind::kFile && entry.size == 0) {
      report.Find(found.host, std::string("empty: the door removes it and shows ") +
                                  (screen.optional ? "nothing" : "\"File Not Found\"") +
                                  " in its place");
    } else if (entry.kind != platform::EntryKind::kFile) {
      report.Find(found.host,
                  std::string(entry.kind == platform::EntryKind::kDirectory
                                  ? "a directory"
                                  : "a FIFO, a device or a socket") +
                      ", not a screen file: a call that shows it ends on Error Code 75");
    }
  }
}

void CheckAreaList(platform::Files& files, const HomeCheckRequest& request, HomeReport& report) {
  const std::string path = request.home + "\\" + adverts::kAreaListFile;
  const platform::FoundEntry found = files.Find(path);
  const std::string missing =
      ": a caller who browses, posts or deletes by number is sent out of the door "
      "(\"HGPAREAS.CFG File Not Found! Exiting..\")";
  if (found.entry.kind == platform::EntryKind::kNone) {
    report.Find(found.host, "missing" + missing);
    return;
  }
  if (found.entry.kind == platform::EntryKind::kFile && found.entry.size == 0) {
    report.Find(found.host, "empty" + missing);
    return;
  }
  try {
    // Not empty, so reading it removes nothing.
    const std::optional<std::vector<std::string>> names = adverts::ReadAreaNames(files, path);
    // When no names come back, `areas` is 0 but `areas_known` stays false, which keeps that 0 from
    // being taken for the length of a list that was read.
    report.areas = names ? names->size() : 0;
    report.areas_known = names.has_value();
  } catch (const platform::DoorError& error) {
    report.Find(found.host, std::string("cannot be read: ") + error.what());
  }
}

// Each line of !BADPASS.LOG is one refused delete: the caller's name, the time, the date
// and the words the door writes. A line that is not whole was cut off by a full disk or a
// lost share, and the next refusal runs into it.
void CheckRefusedDeleteLog(platform::Files& files, const HomeCheckRequest& request,
                           HomeReport& report) {
  const std::string path = request.home + "\\!BADPASS.LOG";
  const platform::FoundEntry found = files.Find(path);
  // A home without this log is not at fault, so not even a note is made.
  if (found.entry.kind == platform::EntryKind::kNone) return;
  if (found.entry.kind != platform::EntryKind::kFile) {
    report.Find(found.host, "not a file: a refused delete ends its call on Error Code 75");
    return;
  }
  std::string bytes;
  try {
    // At most 64 << 20 bytes (67,108,864) are read. For a longer log the line counts below cover
    // that first part, while the size in the note is that of the whole file.
    bytes = files.ReadBytes(path, kLogCheckLimit);
  } catch (const platform::DoorError& error) {
    report.Find(found.host, std::string("cannot be read: ") + error.what());
    return;
  }
  // Static, so the pattern is built once. A whole line looks like "HARBOUR MASTER 14:00:00
  // 05-17-2024 User Attempted To Delete Advert." The leading .* lets a name hold blanks. Time and
  // date are checked for their shape, not as real ones: 29:59:59 passes, 30:00:00 does not.
  static const std::regex kWholeLine(
      R"(.* [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [01][0-9]-[0-3][0-9]-[0-9]{4} User Attempted To Delete Advert\.)");
  size_t lines = 0;
  size_t broken = 0;
  std::string first_broken;
  for (size_t start = 0; start < bytes.size();) {
    // Lines are cut at CR LF. In "A\r\nB" the first search finds 1, so the line is "A" and `start`
    // moves to 3; the second finds nothing, so "B" is an unended line and `start` jumps to the
    // size, which ends the loop. A log that closes with CR LF yields no empty line after it.
    const size_t end = bytes.find("\r\n", start);
    const bool ended = end != std::string::npos;
    const std::string line = bytes.substr(start, ended ? end - start : std::string::npos);
    ++lines;
    // A last line without its CR LF counts as broken even if its words are complete, since the
    // next refusal would be joined to it. The dot does not match a lone CR or LF, so a line with
    // one inside the name is broken too.
    if (!ended || !std::regex_match(line, kWholeLine)) {
      // The first broken line alone is quoted, cut to 60 bytes; later ones just raise the count.
      if (broken++ == 0) {
        first_broken = "line " + std::to_string(lines) + (ended ? "" : ", the last,") + " \"" +
                       line.substr(0, 60) + "\"";
      }
    }
    start = ended ? end + 2 : bytes.size();
  }
  if (broken > 0) {
    report.Find(found.host, Counted(broken) + (broken == 1 ? " line is" : " lines are") +
                                " not a whole refusal (the first: " + first_broken +
                                "): a write cut off, or an edit");
  }
  report.Note(found.host, Counted(found.entry.size) + " bytes, " + Counted(lines) +
                              (lines == 1 ? " line" : " lines"));
}

void CountHomeBytes(platform::Files& files, const HomeCheckRequest& request, HomeReport& report) {
  // Adds the regular files that lie directly in the home and does not go down into its
  // directories. `bytes` also covers ADDS and MESSAGES, so this adds to it and must not assign. A
  // home that cannot be listed adds nothing.
  const auto listed = ListHomeEntries(files, request.home);
  if (const auto* entries = std::get_if<std::vector<HomeEntry>>(&listed)) {
    for (const HomeEntry& entry : *entries) {
      if (entry.kind == HomeEntry::Kind::kFile) report.bytes += entry.size;
    }
  }
}

}  // namespace

void CheckHomeFiles(platform::Files& files, const HomeCheckRequest& request, HomeReport& report,
                    ProgressLine& progress) {
  CheckScreens(files, request, report);
  // Must stay ahead of the advert check: it sets `areas` and `areas_known`, by which an advert
  // beyond the list is told.
  CheckAreaList(files, request, report);
  CheckAdvertFiles(files, request, report, progress);
  CheckMessageFiles(files, request, report, progress);
  CheckRefusedDeleteLog(files, request, report);
  CountHomeBytes(files, request, report);
  progress.Finish();
}

}  // namespace hgp::tools
