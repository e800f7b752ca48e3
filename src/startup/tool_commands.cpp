/*
 * Runs one of the sysop's tools on a door's home and turns the outcome into an exit status. The
 * start directory is worked out and tested first, then root is warned, and only then is the file
 * layer built on that directory and the chosen tool called. Results go to one stream, while
 * warnings, failures and progress go to the other, so a listing can be redirected on its own. The
 * tools throw when they can't go on, and RunToolCommand turns the failures it knows into a message
 * and status 1.
 */
#include "startup/tool_commands.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/files/door_error.hpp"
#include "platform/files/linux_file_system.hpp"
#include "platform/os/linux_wall_clock.hpp"
#include "startup/caller_registry.hpp"
#include "startup/start_files_check.hpp"
#include "tools/advert_catalogue.hpp"
#include "tools/advert_expiry.hpp"
#include "tools/advert_listings.hpp"
#include "tools/home_check.hpp"
#include "tools/tool_failure.hpp"

namespace hgp::startup {

namespace {

// Where the tool starts, as a call would: the directory named, --home, or here.
std::string StartDirectory(const CommandLine& options, const std::string& current_directory) {
  // The directory given to the check wins over --home, and --home over the current directory.
  std::string directory =
      options.check_directory.value_or(options.home.value_or(current_directory));
  // Joining with / keeps an absolute directory as it is and puts a relative one under the current
  // directory: from /srv/bbs, ../door becomes /srv/door. The normal form drops the dots by text
  // alone, without following links.
  return std::filesystem::absolute(std::filesystem::path(current_directory) / directory)
      .lexically_normal()
      .string();
}

// Root may read and write what the door's user may not, and what root makes the door's
// user may not change: said once, before the tool runs.
void WarnRoot(ToolKind tool, const std::string& home, const std::string& typed, std::ostream& err) {
  if (::geteuid() != 0) return;
  struct stat status {};
  // No warning when the home can't be examined or belongs to root itself, as there is then no
  // other user to name.
  if (::stat(home.c_str(), &status) != 0 || status.st_uid == 0) return;
  const passwd* owner = ::getpwuid(status.st_uid);
  // An owner without a passwd entry is shown by user number.
  const std::string user = owner != nullptr ? owner->pw_name : std::to_string(status.st_uid);
  err << "haggleport: warning: you are root, and " << home << " belongs to " << user << ": ";
  switch (tool) {
    case ToolKind::kExpireAdverts:
      err << "the expiry log this run writes would belong to root";
      break;
    case ToolKind::kCheckHome:
      err << "root reads files the door may not, so what is wrong for the door may not show";
      break;
    case ToolKind::kListAdverts:
      err << "root reads adverts the door may not";
      break;
  }
  err << ". Run it as the door's user: sudo -u " << user << " " << typed << "\n";
}

// For the tools that can't work without the door's path: the problem that the home check would
// report becomes a ToolFailure here. The question about the home is added only when the
// configuration is missing or empty, the usual sign of a wrong directory.
std::string DoorPathOf(const ConfigReading& config, const std::string& start) {
  if (!config.door_path) {
    throw tools::ToolFailure(config.host + " " + config.problem +
                             (config.found ? "" : " (is " + start + " the door's home?)"));
  }
  return *config.door_path;
}

int CheckHome(const CommandLine& options, platform::Files& files, const std::string& start,
              std::ostream& out, tools::ProgressLine& progress) {
  tools::HomeReport report;
  const ConfigReading config = ReadConfigOf(files);
  // A bad configuration becomes a finding and doesn't end the check, so one run can show the
  // faults of the other files too.
  CheckConfig(files, config, start, report);
  tools::HomeCheckRequest request;
  request.home = start;
  request.repair = options.repair;
  // The registry goes before the home's other files because its callers are part of their request.
  // When it can't be read this stays without a value, which is not the same as an empty set of
  // callers.
  request.callers = CheckRegistry(files, report);
  request.now = std::time(nullptr);
  CheckLockOutList(files, report);
  tools::CheckHomeFiles(files, request, report, progress);
  tools::PrintHomeReport(report, start, out);
  // Notes, such as a registry not there yet, don't count: only findings make the status 1.
  return report.findings.empty() ? 0 : 1;
}

int ExpireAdverts(const CommandLine& options, platform::Files& files, const std::string& start,
                  std::ostream& out, std::ostream& err, tools::ProgressLine& progress) {
  const std::string door_path = DoorPathOf(ReadConfigOf(files), start);
  const platform::LinuxWallClock clock;
  const tools::ExpiryResult result = tools::ExpireAdverts(
      files, door_path, clock, {options.expire_days, options.dry_run}, out, err, progress);
  // A dry run gives the same counts, worded as adverts to remove.
  out << tools::Counted(result.removed) << (result.removed == 1 ? " advert" : " adverts")
      << (options.dry_run ? " to remove" : " removed") << ", " << tools::Counted(result.kept)
      << " kept";
  if (result.reported > 0) {
    out << ", " << tools::Counted(result.reported) << " kept that could not be judged (above)";
  }
  out << ".\n";
  // Adverts that couldn't be judged make the status 1 even when the others were removed.
  return result.reported == 0 ? 0 : 1;
}

int ListAdverts(const CommandLine& options, platform::Files& files, const std::string& start,
                std::ostream& out, std::ostream& err, tools::ProgressLine& progress) {
  const std::string door_path = DoorPathOf(ReadConfigOf(files), start);
  const tools::Catalogue catalogue = tools::ReadCatalogue(files, door_path, options.area, progress);
  // Named on the error stream, so the JSON or HTML on the other stays whole. Skipped entries don't
  // change the status, which is 0 once the listing is written.
  for (const std::string& skipped : catalogue.skipped) {
    err << "haggleport: skipped " << skipped << '\n';
  }
  // Taken once and passed to the writer, so the whole listing is made for a single moment.
  const platform::DateAndTime now = platform::LinuxWallClock().Now();
  switch (options.list_format.value_or(ListFormat::kText)) {
    case ListFormat::kText:
      tools::WriteTextListing(catalogue, now, out);
      break;
    case ListFormat::kJson:
      tools::WriteJsonListing(catalogue, now, out);
      break;
    case ListFormat::kHtml:
      tools::WriteHtmlListing(catalogue, now, out);
      break;
  }
  out << std::flush;
  return 0;
}

}  // namespace

int RunToolCommand(const CommandLine& options, const std::string& typed,
                   const std::string& current_directory, std::ostream& out, std::ostream& err) {
  const std::string start = StartDirectory(options, current_directory);
  std::error_code error;
  // The error code form doesn't throw; the system's reason is added to the message when there is
  // one.
  if (!std::filesystem::is_directory(start, error)) {
    err << "haggleport: " << start << " is not a directory" << (error ? ": " + error.message() : "")
        << '\n';
    return 1;
  }
  // options.tool must hold a value here and in the switch below, as neither place tests it. The
  // warning comes before the tool so that root can read it before the tool's own output.
  WarnRoot(*options.tool, start, typed, err);
  platform::LinuxFileSystem host;
  platform::Files files(host, options.drives, start);
  // The last argument is whether standard error is a terminal, whatever stream err is.
  tools::ProgressLine progress(err, ::isatty(STDERR_FILENO) == 1);
  try {
    switch (*options.tool) {
      case ToolKind::kCheckHome:
        return CheckHome(options, files, start, out, progress);
      case ToolKind::kExpireAdverts:
        return ExpireAdverts(options, files, start, out, err, progress);
      case ToolKind::kListAdverts:
        return ListAdverts(options, files, start, out, err, progress);
    }
  } catch (const tools::ToolFailure& failure) {
    // The progress line is finished first, so the message doesn't run into it.
    progress.Finish();
    err << "haggleport: " << failure.what() << '\n';
  } catch (const platform::DoorError& failure) {
    progress.Finish();
    err << "haggleport: " << failure.what() << '\n';
  }
  // Reached after a caught failure, since each tool returns its own status from the switch.
  return 1;
}

}  // namespace hgp::startup
