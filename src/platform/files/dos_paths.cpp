// DOS-style paths over the host file system: drives, case-blind names, wildcards.
#include "platform/files/dos_paths.hpp"

#include <cerrno>
#include <vector>

#include "platform/text/text.hpp"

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

namespace {

// A DOS-style path taken apart: the host directory it starts from and its components.
struct SplitPath {
  std::string root;
  std::vector<Segment> segments;
};

SplitPath Split(const DriveMap& drives, const std::string& current_directory,
                std::string_view path) {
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
  return SplitPath{std::move(root), std::move(segments)};
}

// Where a walk may start: the host directory found before for the longest run of the
// path's components (all of them, for a directory found before), and how many
// components that is (0 and the root when none was found).
struct Start {
  std::string host;
  size_t components = 0;
};

Start RememberedStart(const SplitPath& split, const FoundDirectories* found) {
  Start start{split.root, 0};
  if (found == nullptr || found->hosts.empty() || split.segments.empty()) return start;
  std::string key = split.root;
  std::vector<size_t> ends;  // the key's length after each component
  for (size_t i = 0; i < split.segments.size(); ++i) {
    key = JoinHostPath(key, split.segments[i].name);
    ends.push_back(key.size());
  }
  for (size_t count = ends.size(); count > 0; --count) {
    const auto directory = found->hosts.find(key.substr(0, ends[count - 1]));
    if (directory != found->hosts.end()) return Start{directory->second, count};
  }
  return start;
}

std::string JoinRest(std::string host, const SplitPath& split, size_t from) {
  for (size_t i = from; i < split.segments.size(); ++i) {
    host = JoinHostPath(host, split.segments[i].name);
  }
  return host;
}

}  // namespace

std::string RememberedHostPath(const DriveMap& drives, const std::string& current_directory,
                               std::string_view path, const FoundDirectories& found) {
  const SplitPath split = Split(drives, current_directory, path);
  const Start start = RememberedStart(split, &found);
  return JoinRest(start.host, split, start.components);
}

ResolvedPath ResolveDosPath(FileSystem& host, const DriveMap& drives,
                            const std::string& current_directory, std::string_view path,
                            FoundDirectories* found, int remembered_error) {
  const SplitPath split = Split(drives, current_directory, path);
  const std::vector<Segment>& segments = split.segments;
  const Start start = RememberedStart(split, found);

  ResolvedPath resolved;
  const std::string exact = JoinRest(start.host, split, start.components);
  if (segments.empty() || start.components == segments.size()) {
    resolved.host = exact;
    return resolved;
  }
  EntryInfo info;
  const int exact_error =
      remembered_error != ResolvedPath::kNotAsked ? remembered_error : host.Stat(exact, info);
  if (exact_error == 0) {
    resolved.host = exact;
    resolved.stat_error = 0;
    resolved.entry = info;
    // A directory found as it was asked for is remembered too, so the next path in it
    // (an advert's directory, asked for at every step of a browse) asks nothing again.
    if (found != nullptr && info.kind == EntryKind::kDirectory) {
      std::string key = split.root;
      for (const Segment& segment : segments) key = JoinHostPath(key, segment.name);
      found->hosts[key] = exact;
    }
    return resolved;
  }

  // The key under which a directory found now is remembered: the path as asked.
  std::string key = split.root;
  for (size_t i = 0; i < start.components; ++i) key = JoinHostPath(key, segments[i].name);
  std::string at = start.host;
  bool directory_exists = true;  // `at` is a directory, as far as is known
  bool matching = true;          // false once the host refuses to say what is there
  bool as_given = true;          // `at` is the path as given so far: `exact` if it goes on so
  std::vector<std::string> names;
  for (size_t i = start.components; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    const bool last = i + 1 == segments.size();
    key = JoinHostPath(key, segment.name);
    std::string candidate = JoinHostPath(at, segment.name);
    if (!matching || !directory_exists || !segment.match_case_blind) {
      at = candidate;
      if (last) resolved.directory_exists = directory_exists;
      continue;
    }
    EntryKind kind = EntryKind::kNone;
    // The whole path as given was asked about already.
    int error = last && as_given ? exact_error : host.Stat(candidate, info);
    if (last) resolved.stat_error = error;
    if (error == 0) {
      kind = info.kind;
      if (last) resolved.entry = info;
    } else if (error == ENOENT) {
      int list_error = 0;
      const auto listed =
          found != nullptr ? found->names.find(at)
                           : std::unordered_map<std::string, std::vector<std::string>>::iterator();
      if (found != nullptr && listed != found->names.end()) {
        names = listed->second;
      } else {
        list_error = host.ListDirectory(at, names);
        if (list_error == 0 && found != nullptr) found->names[at] = names;
      }
      if (list_error == ENOENT || list_error == ENOTDIR) {
        directory_exists = false;
      } else if (list_error != 0) {
        matching = false;  // the directory is there but may not be read: keep the name
      } else {
        std::string match = CaseBlindMatch(names, segment.name);
        if (!match.empty()) {
          candidate = JoinHostPath(at, match);
          as_given = false;
          if (last) {
            resolved.stat_error = ResolvedPath::kNotAsked;
          } else if (host.Stat(candidate, info) == 0) {
            kind = info.kind;
          }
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
    } else if (found != nullptr && kind == EntryKind::kDirectory) {
      found->hosts[key] = at;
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
