// The door's file services over the host's file system.
#include "platform/files.hpp"

#include <cerrno>
#include <cstdint>

#include "platform/text.hpp"

namespace hgp::platform {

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

EntryInfo Files::Stat(std::string_view path) const {
  EntryInfo info;
  if (host_.Stat(HostPath(path), info) != 0) info = EntryInfo{};
  return info;
}

std::string Files::ReadBytes(std::string_view path, ReadLimit limit) const {
  ResolvedPath resolved = Resolve(path);
  // One byte more than a refusing limit allows tells a file that is too long.
  const bool refuse = limit.beyond == ReadLimit::Beyond::kRefused;
  const size_t asked = refuse && limit.bytes < SIZE_MAX ? limit.bytes + 1 : limit.bytes;
  std::string contents;
  if (int error = host_.ReadFile(resolved.host, contents, asked); error != 0) {
    throw FailureAt(error, resolved);
  }
  if (contents.size() > limit.bytes) {
    throw DoorError(kPathFileAccessError, resolved.host + ": longer than " +
                                              std::to_string(limit.bytes) +
                                              " bytes, more than a file of its kind holds");
  }
  return contents;
}

LineReader Files::OpenForReading(std::string_view path, LineBreaks breaks, ReadLimit limit) const {
  return LineReader(ReadBytes(path, limit), breaks, HostPath(path));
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
  return *OpenWriter(host_, Resolve(path), WriteMode::kTruncate);
}

FileWriter Files::OpenForAppending(std::string_view path) {
  return *OpenWriter(host_, Resolve(path), WriteMode::kAppend);
}

std::optional<FileWriter> Files::CreateNew(std::string_view path) {
  return OpenWriter(host_, Resolve(path), WriteMode::kCreateNew);
}

void Files::Delete(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (int error = host_.Remove(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::MakeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (int error = host_.MakeDirectory(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::ChangeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (int error = host_.CheckDirectory(resolved.host); error != 0) {
    // Under DOS a directory that is not there, or a file in its place, is "path not found".
    if (error == ENOENT) throw DoorError(kPathNotFound, resolved.host + ": no such directory");
    throw ErrorFromErrno(error, resolved.host);
  }
  current_directory_ = resolved.host;
}

namespace {

// The error for a file that could not be made in the directory of `resolved`: a missing
// directory is 76, as DOS said for any directory not there.
DoorError CreationFailure(int error, const ResolvedPath& resolved) {
  return FailureAt(error, ResolvedPath{resolved.host, error != ENOENT});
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

void Files::AppendLine(std::string_view path, std::string_view text) {
  FileWriter writer = OpenForAppending(path);
  writer.WriteLine(text);
  writer.Close();
}

ResolvedPath Files::Resolve(std::string_view path) const {
  return ResolveDosPath(host_, drives_, current_directory_, path);
}

}  // namespace hgp::platform
