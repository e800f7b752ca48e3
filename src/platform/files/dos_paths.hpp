// DOS-style paths (C:\RA\HGPORT, \HGP-CONF.ANS, HGPUSERS.INF) found on a Linux file
// system: drives mapped to host directories, names matched without regard to case, and
// DOS wildcards.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/door_error.hpp"
#include "platform/files/file_system.hpp"

namespace hgp::platform {

// Maps drive letters to host directories; a drive not named maps to "/".
using DriveMap = std::map<char, std::string>;

struct ResolvedPath {
  std::string host;
  // Whether the directory that should hold the last component is there: a failure to
  // find the file then means 53, not 76.
  bool directory_exists = true;
  // What the host answered when asked about `host` itself on the way (0 and the entry,
  // or its errno); kNotAsked when the resolution never asked.
  static constexpr int kNotAsked = -1;
  int stat_error = kNotAsked;
  EntryInfo entry;
};

// Directories already found without regard to case, for the length of a call: the path
// as it was asked for (its root and components joined as given) to the host directory
// found for it. A directory once found is taken to stay where it is, so a path under it
// costs one look at its own last component, not a walk from the root. So are the names
// a directory was listed for when a name in it was matched without regard to case: a
// file the door looks for that is not there (an optional screen or list, asked for at
// each menu) costs one look at its own name after the first, not a listing each time.
// A name made since in another case than the one asked for is found at the next call.
struct FoundDirectories {
  std::unordered_map<std::string, std::string> hosts;
  std::unordered_map<std::string, std::vector<std::string>> names;  // by host directory
};

// The host path for a DOS-style path. Backslash and slash both separate. A path that
// begins with / is a Linux path; one that begins with a drive letter is on that drive;
// one that begins with a backslash is at the root of drive C:; anything else is relative
// to `current_directory`. Each component that exists is matched against its directory's
// entries without regard to case (an exact match wins); components that do not exist
// keep the case they are given. ".." never climbs above a drive's root. With `found`,
// the directories found before are taken from it, and those found now are added.
// `remembered_error`, when given, is what the host answered for RememberedHostPath's
// path a moment ago (ENOENT or ENOTDIR), so that it is not asked again.
ResolvedPath ResolveDosPath(FileSystem& host, const DriveMap& drives,
                            const std::string& current_directory, std::string_view path,
                            FoundDirectories* found = nullptr,
                            int remembered_error = ResolvedPath::kNotAsked);
// The host path for `path` made of the directories in `found` alone, asking the host
// nothing: the directories found before, then the rest of the path as it is given. What
// a read tries first, before a resolution that looks.
std::string RememberedHostPath(const DriveMap& drives, const std::string& current_directory,
                               std::string_view path, const FoundDirectories& found);

// The door's error for a failed operation on a resolved path: a missing directory on the
// way is 76, a missing file 53, the rest as the errno map says.
DoorError FailureAt(int error, const ResolvedPath& resolved);

// `name` in `directory`, with one slash between.
std::string JoinHostPath(const std::string& directory, std::string_view name);
// The directory part of a host path ("/srv/a" for "/srv/a/B.ADD", "/" for "/B.ADD").
std::string HostDirectoryOf(const std::string& host_path);

bool HasWildcards(std::string_view name);
// * matches any run of characters, ? any one, letters either case; NAME.* also matches
// a name without an extension, so *.* means every file, as under DOS.
bool DosWildcardMatch(std::string_view pattern, const std::string& name);

}  // namespace hgp::platform
