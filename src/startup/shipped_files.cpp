// Finding and reading the screens and the sample area list the door was installed with.
#include "startup/shipped_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files/door_error.hpp"
#include "platform/text/text.hpp"

namespace hgp::startup {

namespace {

constexpr std::string_view kScreensFolder = "screens";
constexpr std::string_view kSamplesFolder = "samples";
constexpr std::string_view kAreaList = "HGPAREAS.CFG";
// No screen or list shipped comes near it (a screen is shown no further, either).
constexpr size_t kLongestShippedFile = 1 << 20;

// The size test comes first because substr would throw on a name under four characters. It also
// refuses a file called just ".ANS", which has no name before the extension.
bool IsScreenName(std::string_view name) {
  if (name.size() <= 4) return false;
  return platform::SameIgnoringCase(name.substr(name.size() - 4), ".ANS");
}

std::string Under(std::string_view directory, std::string_view name) {
  return std::string(directory) + "/" + std::string(name);
}

}  // namespace

std::vector<std::string> DataDirectoryCandidates(std::string_view program_path) {
  namespace fs = std::filesystem;
  std::vector<std::string> candidates;
  const fs::path program_directory = fs::path(program_path).parent_path();
  std::error_code ignored;
  // equivalent compares the directories themselves, not their spelling. With an error code passed
  // it answers false rather than throwing, so a build directory that is gone simply leaves the
  // source tree out.
  if (!program_directory.empty() &&
      fs::equivalent(program_directory, fs::path(HGP_BUILD_DIR), ignored)) {
    candidates.push_back(HGP_SOURCE_TREE);
  }
  if (!program_directory.empty()) {
    // A program in /usr/bin gives /usr, then /usr/share/haggleport, so a moved install prefix
    // still finds its own data.
    candidates.push_back((program_directory.parent_path() / "share" / "haggleport").string());
  }
  candidates.push_back(HGP_DATA_DIR);
  return candidates;
}

std::string RunningProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating zero and cuts a long path without saying so. A result that fills
  // the whole buffer may therefore be cut, and counts as unknown.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return "";
  path.resize(static_cast<size_t>(length));
  return path;
}

std::variant<ShippedFiles, ShippedFilesError> ReadShippedFiles(
    platform::FileSystem& host, const std::vector<std::string>& candidates) {
  ShippedFiles shipped;
  std::string looked_in;
  for (const std::string& candidate : candidates) {
    looked_in += (looked_in.empty() ? "" : ", ") + candidate;
    platform::EntryInfo info;
    const std::string screens = Under(candidate, kScreensFolder);
    if (host.Stat(screens, info) != 0 || info.kind != platform::EntryKind::kDirectory) continue;

    // The first candidate with a screens directory settles the matter. Whatever fails from here on
    // returns an error instead of trying the next one, so screens and area list can't come from
    // two different installs.
    shipped.directory = candidate;
    std::vector<std::string> names;
    if (int error = host.ListDirectory(screens, names); error != 0) {
      return ShippedFilesError{"cannot list the door's screens in " + screens + ": " +
                               std::strerror(error)};
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      if (IsScreenName(name)) paths.push_back(Under(screens, name));
    }
    if (paths.empty()) {
      return ShippedFilesError{"no screen files (*.ANS) in " + screens};
    }
    // Added after the sort and after the test for no screens, so the list stays last and can't
    // hide a folder without any screens. A missing list fails the whole read below.
    paths.push_back(Under(Under(candidate, kSamplesFolder), kAreaList));
    for (const std::string& path : paths) {
      ShippedFile file{std::filesystem::path(path).filename().string(), ""};
      // One byte over the limit is asked for so that a file too long can be told from one that
      // just fits: 1,048,576 bytes pass, 1,048,577 are refused.
      const int error = host.ReadFile(path, file.bytes, kLongestShippedFile + 1);
      if (error != 0 || file.bytes.size() > kLongestShippedFile) {
        return ShippedFilesError{"cannot read " +
                                 (error != 0 ? platform::ErrorFromErrno(error, path).what()
                                             : path + ": longer than any file shipped")};
      }
      shipped.files.push_back(std::move(file));
    }
    return shipped;
  }
  return ShippedFilesError{"cannot find the door's screens (looked in " + looked_in + ")"};
}

}  // namespace hgp::startup
