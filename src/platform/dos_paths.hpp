// DOS-style paths (C:\RA\HGPORT, \HGP-CONF.ANS, HGPUSERS.INF) found on a Linux file
// system: drives mapped to host directories, names matched without regard to case, and
// DOS wildcards.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/door_error.hpp"
#include "platform/file_system.hpp"

namespace hgp::platform {

// Maps drive letters to host directories; a drive not named maps to "/".
using DriveMap = std::map<char, std::string>;

struct ResolvedPath {
  std::string host;
  // Whether the directory that should hold the last component is there: a failure to
  // find the file then means 53, not 76.
  bool directory_exists = true;
};

// The host path for a DOS-style path. Backslash and slash both separate. A path that
// begins with / is a Linux path; one that begins with a drive letter is on that drive;
// one that begins with a backslash is at the root of drive C:; anything else is relative
// to `current_directory`. Each component that exists is matched against its directory's
// entries without regard to case (an exact match wins); components that do not exist
// keep the case they are given. ".." never climbs above a drive's root.
ResolvedPath ResolveDosPath(FileSystem& host, const DriveMap& drives,
                            const std::string& current_directory, std::string_view path);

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
