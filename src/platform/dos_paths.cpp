// DOS-style paths over the host file system: drives, case-blind names, wildcards.
#include "platform/dos_paths.hpp"

#include <cerrno>
#include <vector>

#include "platform/text.hpp"

namespace hgp::platform {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// One step of a path on its way to the host: a name taken from the host as it is (the
// current directory's own names), or one still to be matched without regard to case.
struct Segment {
  std::string name;
  bool match_case_blind;
};

// Appends the components of `path` to `segments`; "." stays, ".." goes up a step but
// never above `segments`' start, as DOS never goes above a drive's root.
void AppendComponents(std::string_view path, bool match_case_blind,
                      std::vector<Segment>& segments) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!component.empty() && component != ".") {
      segments.push_back({std::string(component), match_case_blind});
    }
    start = end + 1;
  }
}

// The entry of `directory` named `name` without regard to case, or empty when none is.
// Several candidates (Readme and README for readme) give the first in byte order, so the
// answer does not depend on the order the host lists them in.
std::string CaseBlindMatch(const std::vector<std::string>& names, std::string_view name) {
  std::string best;
  for (const std::string& candidate : names) {
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string HostDirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

ResolvedPath ResolveDosPath(FileSystem& host, const DriveMap& drives,
                            const std::string& current_directory, std::string_view path) {
  std::string root;
  std::vector<Segment> segments;
  auto drive_root = [&drives](char letter) -> std::string {
    auto found = drives.find(AsciiUpper(letter));
    if (found == drives.end()) found = drives.find(letter);
    return found == drives.end() ? std::string("/") : found->second;
  };
  if (StartsWithDrive(path)) {
    // C:NAME (the current directory of drive C: under DOS) is taken at the drive's root:
    // the door keeps one current directory, a host path, not one per drive.
    root = drive_root(path[0]);
    path.remove_prefix(2);
  } else if (!path.empty() && path[0] == '\\') {
    root = drive_root('C');
  } else if (!path.empty() && path[0] == '/') {
    root = "/";
  } else if (!current_directory.empty() && current_directory[0] == '/') {
    root = "/";
    AppendComponents(current_directory, false, segments);
  } else {
    root = current_directory;
  }
  AppendComponents(path, true, segments);

  ResolvedPath resolved;
  std::string exact = root;
  for (const Segment& segment : segments) exact = JoinHostPath(exact, segment.name);
  EntryInfo info;
  if (segments.empty() || host.Stat(exact, info) == 0) {
    resolved.host = exact;
    return resolved;
  }

  std::string at = root;
  bool directory_exists = true;  // `at` is a directory, as far as is known
  bool matching = true;          // false once the host refuses to say what is there
  std::vector<std::string> names;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    const bool last = i + 1 == segments.size();
    std::string candidate = JoinHostPath(at, segment.name);
    if (!matching || !directory_exists || !segment.match_case_blind) {
      at = candidate;
      if (last) resolved.directory_exists = directory_exists;
      continue;
    }
    EntryKind kind = EntryKind::kNone;
    int error = host.Stat(candidate, info);
    if (error == 0) {
      kind = info.kind;
    } else if (error == ENOENT) {
      int list_error = host.ListDirectory(at, names);
      if (list_error == ENOENT || list_error == ENOTDIR) {
        directory_exists = false;
      } else if (list_error != 0) {
        matching = false;  // the directory is there but may not be read: keep the name
      } else {
        std::string match = CaseBlindMatch(names, segment.name);
        if (!match.empty()) {
          candidate = JoinHostPath(at, match);
          if (!last && host.Stat(candidate, info) == 0) kind = info.kind;
        }
      }
    } else if (error == ENOTDIR) {
      directory_exists = false;
    } else {
      matching = false;  // EACCES and the like: the operation itself will say
    }
    at = candidate;
    if (last) {
      resolved.directory_exists = directory_exists;
    } else if (matching && directory_exists && kind != EntryKind::kDirectory) {
      directory_exists = false;
    }
  }
  resolved.host = at;
  return resolved;
}

DoorError FailureAt(int error, const ResolvedPath& resolved) {
  if (error == ENOENT && !resolved.directory_exists) {
    return DoorError(kPathNotFound, resolved.host + ": no such directory");
  }
  return ErrorFromErrno(error, resolved.host);
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

namespace {

// * matches any run of characters, ? any one; letters match either case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, const std::string& name) {
  if (WildcardMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string::npos && WildcardMatch(pattern, name + ".");
}

}  // namespace hgp::platform
