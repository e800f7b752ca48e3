/*
 * Reads a directory through the POSIX calls and describes each entry by kind, size and time. The
 * caller gets either the entries or the system's reason for a failure; a listing that breaks off
 * midway counts as a failure, so a partial one is not taken for the whole.
 */
#include "tools/home_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace hgp::tools {

std::variant<std::vector<HomeEntry>, UnlistedDirectory> ListHomeEntries(
    const platform::Files& files, std::string_view directory) {
  const std::string host = files.HostPath(directory);
  DIR* listing = ::opendir(host.c_str());
  if (listing == nullptr) return UnlistedDirectory{std::strerror(errno)};
  std::vector<HomeEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Without this reset, an errno left by a failed fstatat would look like a broken listing.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status {};
    // Another node may remove the entry between the listing and this look.
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // kOther stands unless a test below matches. For a symbolic link, size and time are the link's
    // own, not its target's.
    HomeEntry found{entry->d_name, HomeEntry::Kind::kOther, static_cast<uint64_t>(status.st_size),
                    status.st_mtime};
    if (S_ISREG(status.st_mode)) {
      found.kind = HomeEntry::Kind::kFile;
    } else if (S_ISDIR(status.st_mode)) {
      found.kind = HomeEntry::Kind::kDirectory;
    } else if (S_ISLNK(status.st_mode)) {
      found.kind = HomeEntry::Kind::kLink;
    }
    entries.push_back(std::move(found));
  }
  // Saved first, because closedir may change errno.
  const int listing_error = errno;
  ::closedir(listing);
  if (listing_error != 0) return UnlistedDirectory{std::strerror(listing_error)};
  return entries;
}

std::string_view DescribeKind(HomeEntry::Kind kind) {
  switch (kind) {
    case HomeEntry::Kind::kFile:
      return "a file";
    case HomeEntry::Kind::kDirectory:
      return "a directory";
    case HomeEntry::Kind::kLink:
      return "a symbolic link";
    case HomeEntry::Kind::kOther:
      break;
  }
  return "a FIFO, a device or a socket";
}

}  // namespace hgp::tools
