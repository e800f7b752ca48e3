// The door's file services over the host's file system.
#include "platform/files/files.hpp"

#include <cerrno>
#include <cstdint>

#include "platform/text/text.hpp"

namespace hgp::platform {

namespace {

// The resolution looked at where it leads and saw nothing there: opening it could only
// say the same.
bool SeenMissing(const ResolvedPath& resolved) {
  return resolved.stat_error == ENOENT || resolved.stat_error == ENOTDIR;
}

DoorError TooLong(const std::string& host, ReadLimit limit) {
  return DoorError(kPathFileAccessError, host + ": longer than " + std::to_string(limit.bytes) +
                                             " bytes, more than a file of its kind holds");
}

}  // namespace

Files::Files(FileSystem& host, DriveMap drives, std::string current_directory)
    : host_(host), drives_(std::move(drives)), current_directory_(std::move(current_directory)) {}

std::string Files::HostPath(std::string_view path) const {
  return Resolve(path).host;
}

bool Files::FindFirst(std::string_view pattern) const {
  size_t split = pattern.find_last_of("\\/");
  if (split == std::string_view::npos && StartsWithDrive(pattern)) {
    split = 1;  // C:NAME
  }
  std::string_view name = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  if (!HasWildcards(name)) return Stat(pattern).kind == EntryKind::kFile;

  std::string_view directory_part =
      split == std::string_view::npos ? std::string_view() : pattern.substr(0, split + 1);
  const std::string directory = Resolve(directory_part).host;
  std::vector<std::string> names;
  if (host_.ListDirectory(directory, names) != 0) return false;
  EntryInfo info;
  for (const std::string& candidate : names) {
    if (DosWildcardMatch(name, candidate) &&
        host_.Stat(JoinHostPath(directory, candidate), info) == 0 &&
        info.kind == EntryKind::kFile) {
      return true;
    }
  }
  return false;
}

std::optional<std::vector<std::string>> Files::ListNames(std::string_view directory) const {
  std::vector<std::string> names;
  if (host_.ListDirectory(Resolve(directory).host, names) != 0) return std::nullopt;
  return names;
}

EntryInfo Files::Stat(std::string_view path) const {
  return Find(path).entry;
}

FoundEntry Files::Find(std::string_view path) const {
  const ResolvedPath resolved = Resolve(path);
  FoundEntry found{resolved.host, resolved.directory_exists, resolved.stat_error, resolved.entry};
  // The resolution may have matched the last name without asking about it.
  if (found.error == ResolvedPath::kNotAsked) found.error = host_.Stat(found.host, found.entry);
  if (found.error != 0) found.entry = EntryInfo{};
  return found;
}

std::string Files::ReadBytes(std::string_view path, ReadLimit limit) const {
  std::string host;
  return ReadBytes(path, limit, host);
}

std::string Files::ReadBytes(std::string_view path, ReadLimit limit, std::string& host) const {
  // One byte more than a refusing limit allows tells a file that is too long.
  const bool refuse = limit.beyond == ReadLimit::Beyond::kRefused;
  const size_t asked = refuse && limit.bytes < SIZE_MAX ? limit.bytes + 1 : limit.bytes;
  std::string contents;
  // The path as it stands, under the directories found before, is tried first: a
  // resolution that looks is needed only when the file is not there so.
  const std::string tried =
      RememberedHostPath(drives_, current_directory_, path, found_directories_);
  int error = host_.ReadFile(tried, contents, asked);
  ResolvedPath resolved;
  resolved.host = tried;
  if (error != 0) {
    resolved = ResolveAfter(path, error);
    if (resolved.host != tried) {
      error = SeenMissing(resolved) ? resolved.stat_error
                                    : host_.ReadFile(resolved.host, contents, asked);
    }
    if (error != 0) throw FailureAt(error, resolved);
  }
  host = resolved.host;
  if (contents.size() > limit.bytes) throw TooLong(resolved.host, limit);
  return contents;
}

void Files::ReadInPieces(std::string_view path, ReadLimit limit,
                         const std::function<void(std::string_view)>& take) const {
  const bool refuse = limit.beyond == ReadLimit::Beyond::kRefused;
  const size_t asked = refuse && limit.bytes < SIZE_MAX ? limit.bytes + 1 : limit.bytes;
  size_t total = 0;
  const auto counted = [&](std::string_view piece) {
    const size_t within = total < limit.bytes ? limit.bytes - total : 0;
    total += piece.size();
    if (within > 0) take(piece.substr(0, within));
  };
  // As ReadBytes: the path as it stands first. A failure after the first piece is the
  // file's own, not a sign of a name in the wrong case.
  const std::string tried =
      RememberedHostPath(drives_, current_directory_, path, found_directories_);
  int error = host_.ReadFilePieces(tried, asked, counted);
  ResolvedPath resolved;
  resolved.host = tried;
  if (error != 0 && total == 0) {
    resolved = ResolveAfter(path, error);
    if (resolved.host != tried) {
      error = SeenMissing(resolved) ? resolved.stat_error
                                    : host_.ReadFilePieces(resolved.host, asked, counted);
    }
  }
  if (error != 0) throw FailureAt(error, resolved);
  if (total > limit.bytes) throw TooLong(resolved.host, limit);
}

LineReader Files::OpenForReading(std::string_view path, LineBreaks breaks, ReadLimit limit) const {
  std::string host;
  std::string bytes = ReadBytes(path, limit, host);
  return LineReader(std::move(bytes), breaks, std::move(host));
}

namespace {

// The writer for `resolved`, or nothing when the host answers EEXIST (only kCreateNew can).
std::optional<FileWriter> OpenWriter(FileSystem& host, const ResolvedPath& resolved,
                                     WriteMode mode) {
  std::unique_ptr<FileHandle> handle;
  const int error = host.Open(resolved.host, mode, handle);
  if (error == EEXIST && mode == WriteMode::kCreateNew) return std::nullopt;
  if (error != 0) throw FailureAt(error, resolved);
  return FileWriter(std::move(handle), resolved.host);
}

}  // namespace

FileWriter Files::OpenForWriting(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  NamesChangeIn(resolved.host);
  return *OpenWriter(host_, resolved, WriteMode::kTruncate);
}

FileWriter Files::OpenForAppending(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  NamesChangeIn(resolved.host);
  return *OpenWriter(host_, resolved, WriteMode::kAppend);
}

std::optional<FileWriter> Files::CreateNew(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  NamesChangeIn(resolved.host);
  return OpenWriter(host_, resolved, WriteMode::kCreateNew);
}

void Files::Delete(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  NamesChangeIn(resolved.host);
  if (int error = host_.Remove(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::MakeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  NamesChangeIn(resolved.host);
  if (int error = host_.MakeDirectory(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::NamesChangeIn(const std::string& host_path) const {
  found_directories_.names.erase(HostDirectoryOf(host_path));
}

void Files::ChangeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  // The main menu makes the home current each time it is shown: once it is, asking the
  // file system again would only say so again.
  if (resolved.host == current_directory_ && current_checked_) return;
  if (int error = host_.CheckDirectory(resolved.host); error != 0) {
    // Under DOS a directory that is not there, or a file in its place, is "path not found".
    if (error == ENOENT) throw DoorError(kPathNotFound, resolved.host + ": no such directory");
    throw ErrorFromErrno(error, resolved.host);
  }
  current_directory_ = resolved.host;
  current_checked_ = true;
}

namespace {

// The error for a file that could not be made in the directory of `resolved`: a missing
// directory is 76, as DOS said for any directory not there.
DoorError CreationFailure(int error, const ResolvedPath& resolved) {
  ResolvedPath at_directory;
  at_directory.host = resolved.host;
  at_directory.directory_exists = error != ENOENT;
  return FailureAt(error, at_directory);
}

// A file made to be given its name once complete; gone when this goes, however that is.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& host, std::string path) : host_(host), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { host_.Remove(path_); }  // the name given, if any, keeps the file
  const std::string& path() const { return path_; }

 private:
  FileSystem& host_;
  std::string path_;
};

}  // namespace

Creation Files::CreateWhole(std::string_view path, std::string_view contents) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.directory_exists) throw FailureAt(ENOENT, resolved);
  return CreateWholeAt(resolved, contents);
}

Creation Files::CreateWholeAt(const std::string& host_path, std::string_view contents) {
  ResolvedPath resolved;
  resolved.host = host_path;
  return CreateWholeAt(resolved, contents);
}

Creation Files::CreateWholeAt(const ResolvedPath& resolved, std::string_view contents) {
  NamesChangeIn(resolved.host);
  std::string temporary_path;
  std::unique_ptr<FileHandle> handle;
  if (const int error =
          host_.CreateTemporary(HostDirectoryOf(resolved.host), temporary_path, handle);
      error != 0) {
    throw CreationFailure(error, resolved);
  }
  const TemporaryFile temporary(host_, temporary_path);
  {
    // Failures name the file the door meant to make, not the temporary.
    FileWriter writer(std::move(handle), resolved.host);
    writer.Write(contents);
    writer.Sync();
    writer.Close();
  }
  const int error = host_.Link(temporary.path(), resolved.host);
  if (error == EEXIST) return Creation::kTaken;
  if (error != 0) throw CreationFailure(error, resolved);
  return Creation::kCreated;
}

bool Files::AppendLine(std::string_view path, std::string_view text,
                       std::chrono::milliseconds lock_wait) {
  FileWriter writer = OpenForAppending(path);
  if (!writer.LockExclusive(lock_wait)) return false;
  const uint64_t start = writer.Size();
  std::string line(text);
  line += "\r\n";
  try {
    writer.Write(line);
    writer.Sync();  // a network file system may tell of a full disk only here
  } catch (const DoorError&) {
    try {
      // Past `start` lies only what went in of this line, unless a program that appends
      // without taking the lock wrote there too: then nothing is cut, so as never to cut
      // its bytes.
      if (writer.Size() <= start + line.size()) writer.Truncate(start);
    } catch (const DoorError&) {
      // The failure that matters is the first one.
    }
    throw;
  }
  writer.Close();
  return true;
}

ResolvedPath Files::Resolve(std::string_view path) const {
  return ResolveDosPath(host_, drives_, current_directory_, path, &found_directories_);
}

ResolvedPath Files::ResolveAfter(std::string_view path, int error) const {
  // Only "nothing there" tells what a look at the path would answer; a file that may
  // not be opened may still be there to see.
  const bool nothing_there = error == ENOENT || error == ENOTDIR;
  return ResolveDosPath(host_, drives_, current_directory_, path, &found_directories_,
                        nothing_there ? error : ResolvedPath::kNotAsked);
}

}  // namespace hgp::platform
