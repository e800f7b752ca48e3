#include "monitor/monitor_paths.hpp"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace hgp::monitor {

namespace {

constexpr std::string_view kOwnDirectory = "haggleport";
constexpr std::string_view kTemporaryPrefix = "haggleport-";
constexpr std::string_view kSuffix = ".sock";
// Where systemd keeps each user's runtime directory: root looks in every user's.
constexpr std::string_view kUserRuntimeRoot = "/run/user";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool SafeNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// The entries of a directory, "." and ".." left out; none when it cannot be read.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

void AddOnce(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

SocketSetting ParseSocketSetting(std::string_view text) {
  if (text.empty() || text == "auto") return {};
  if (text == "none") return {SocketSetting::Kind::kNone, {}};
  return {SocketSetting::Kind::kPath, std::string(text)};
}

Places Places::OfThisProcess() {
  Places places;
  places.runtime_directory = Environment("XDG_RUNTIME_DIR");
  places.user = geteuid();
  // A runtime directory that is not the user's own (one inherited through sudo, say) is
  // no place for the user's sockets.
  struct stat status {};
  if (!places.runtime_directory.empty() &&
      (stat(places.runtime_directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
       status.st_uid != places.user)) {
    places.runtime_directory.clear();
  }
  places.temporary_directory = Environment("TMPDIR");
  if (places.temporary_directory.empty()) places.temporary_directory = "/tmp";
  return places;
}

std::string SocketDirectory(const Places& places) {
  if (!places.runtime_directory.empty()) {
    return places.runtime_directory + "/" + std::string(kOwnDirectory);
  }
  return places.temporary_directory + "/" + std::string(kTemporaryPrefix) +
         std::to_string(places.user);
}

std::vector<std::string> ListingDirectories(const Places& places) {
  std::vector<std::string> directories;
  AddOnce(directories, SocketDirectory(places));
  Places without_runtime = places;
  without_runtime.runtime_directory.clear();
  AddOnce(directories, SocketDirectory(without_runtime));
  const std::string own_runtime = std::string(kUserRuntimeRoot) + "/" + std::to_string(places.user);
  AddOnce(directories, own_runtime + "/" + std::string(kOwnDirectory));
  if (places.user != 0) return directories;
  for (const std::string& user : Entries(std::string(kUserRuntimeRoot))) {
    AddOnce(directories,
            std::string(kUserRuntimeRoot) + "/" + user + "/" + std::string(kOwnDirectory));
  }
  for (const std::string& name : Entries(places.temporary_directory)) {
    // Only a user's own directory (haggleport-UID), not whatever else has the prefix.
    const std::string_view user = std::string_view(name).substr(
        name.starts_with(kTemporaryPrefix) ? kTemporaryPrefix.size() : name.size());
    if (!user.empty() &&
        std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      AddOnce(directories, places.temporary_directory + "/" + name);
    }
  }
  return directories;
}

std::variant<uid_t, UnusableDirectory> CheckPrivateDirectory(const std::string& directory,
                                                             uid_t user) {
  struct stat status {};
  if (lstat(directory.c_str(), &status) != 0) {
    const int error = errno;
    return UnusableDirectory{std::strerror(error), error == ENOENT};
  }
  if (S_ISLNK(status.st_mode)) return UnusableDirectory{"it is a symbolic link"};
  if (!S_ISDIR(status.st_mode)) return UnusableDirectory{"it is not a directory"};
  if (user != 0 && status.st_uid != user) {
    return UnusableDirectory{"it belongs to user " + std::to_string(status.st_uid) + ", not to " +
                             std::to_string(user)};
  }
  if ((status.st_mode & 077) != 0) {
    return UnusableDirectory{"others may use it (mode must be 0700)"};
  }
  return status.st_uid;
}

std::optional<UnusableDirectory> MakePrivateDirectory(const std::string& directory, uid_t user) {
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return UnusableDirectory{std::strerror(errno)};
  }
  const std::variant<uid_t, UnusableDirectory> owner = CheckPrivateDirectory(directory, user);
  if (const auto* unusable = std::get_if<UnusableDirectory>(&owner)) return *unusable;
  // Root's own directory must be root's too: the check above lets root watch others'.
  if (std::get<uid_t>(owner) != user) {
    return UnusableDirectory{"it belongs to user " + std::to_string(std::get<uid_t>(owner)) +
                             ", not to " + std::to_string(user)};
  }
  return std::nullopt;
}

std::string SocketName(pid_t pid, std::string_view node_directory, size_t room) {
  const std::string head = std::to_string(pid) + "-";
  std::string node;
  for (char c : node_directory) node.push_back(SafeNameCharacter(c) ? c : '_');
  const size_t first = node.find_first_not_of('_');
  node = first == std::string::npos ? "" : node.substr(first);
  while (!node.empty() && node.back() == '_') node.pop_back();
  const size_t fixed = head.size() + kSuffix.size();
  const size_t fits = room > fixed ? room - fixed : 0;
  // The end of a node's path tells the nodes apart (/sbbs/node1, /sbbs/node2).
  if (node.size() > fits) node = node.substr(node.size() - fits);
  return head + node + std::string(kSuffix);
}

std::optional<pid_t> ProcessOfSocketName(std::string_view name) {
  if (!name.ends_with(kSuffix)) return {};
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0) return {};
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return {};
  return pid;
}

}  // namespace hgp::monitor
