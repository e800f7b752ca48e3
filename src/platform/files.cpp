// DOS-style paths over the host file system, text read a line at a time, screen files
// with their SAUCE metadata left out, and host errno values turned into error numbers.
#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/text.hpp"

namespace hgp::platform {

namespace {

constexpr char kEndMark = '\x1A';  // ^Z, the DOS end-of-file mark

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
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

struct Resolved {
  std::string host;
  // Whether the directory that should hold the last component is there: a failure to
  // find the file then means 53, not 76.
  bool directory_exists = true;
};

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

Resolved Resolve(FileSystem& host, const DriveMap& drives, const std::string& current_directory,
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

  Resolved resolved;
  std::string exact = root;
  for (const Segment& segment : segments) exact = Join(exact, segment.name);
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
    std::string candidate = Join(at, segment.name);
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
          candidate = Join(at, match);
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

DoorError FailureAt(int error, const Resolved& resolved) {
  if (error == ENOENT && !resolved.directory_exists) {
    return DoorError(kPathNotFound, resolved.host + ": no such directory");
  }
  return ErrorFromErrno(error, resolved.host);
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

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

// DOS lets NAME.* match a name without an extension, so *.* means every file.
bool DosWildcardMatch(std::string_view pattern, const std::string& name) {
  if (WildcardMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string::npos && WildcardMatch(pattern, name + ".");
}

}  // namespace

// ---- LineReader -------------------------------------------------------------------

LineReader::LineReader(std::string bytes, LineBreaks breaks, std::string source)
    : bytes_(std::move(bytes)), breaks_(breaks), source_(std::move(source)) {
  // A ^Z at the very end is the DOS end mark that old editors and copy /a leave behind,
  // not a line. One inside the file is data and stays, so no caller's text is cut short.
  while (!bytes_.empty() && bytes_.back() == kEndMark) bytes_.pop_back();
}

bool LineReader::AtEnd() const {
  return position_ >= bytes_.size();
}

std::string LineReader::ReadLine() {
  if (AtEnd()) {
    throw DoorError(kInputPastEndOfFile, (source_.empty() ? "" : source_ + ": ") +
                                             "input past end of file, after line " +
                                             std::to_string(lines_read_));
  }
  ++lines_read_;
  size_t end = position_;
  size_t next = bytes_.size();
  for (; end < bytes_.size(); ++end) {
    if (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') {
      next = end + 2;
      break;
    }
    if (bytes_[end] == '\n' && breaks_ == LineBreaks::kCrLfOrLf) {
      next = end + 1;
      break;
    }
  }
  std::string line = bytes_.substr(position_, end - position_);
  position_ = next;
  return line;
}

// ---- ScreenFileLines ----------------------------------------------------------------

namespace {

constexpr size_t kSauceRecordSize = 128;
constexpr size_t kSauceCommentCountOffset = 104;
constexpr size_t kCommentLineSize = 64;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";

// The art without its SAUCE record, comment block and end mark. A comment count that
// does not fit the bytes before the record drops the record alone: art is never eaten.
std::string_view WithoutMetadata(std::string_view bytes) {
  if (bytes.size() >= kSauceRecordSize &&
      bytes.substr(bytes.size() - kSauceRecordSize, kSauceId.size()) == kSauceId) {
    const size_t record = bytes.size() - kSauceRecordSize;
    const size_t comments = static_cast<unsigned char>(bytes[record + kSauceCommentCountOffset]);
    bytes = bytes.substr(0, record);
    if (comments > 0) {
      const size_t block = kCommentId.size() + kCommentLineSize * comments;
      if (bytes.size() >= block &&
          bytes.substr(bytes.size() - block, kCommentId.size()) == kCommentId) {
        bytes = bytes.substr(0, bytes.size() - block);
      }
    }
  }
  if (!bytes.empty() && bytes.back() == kEndMark) bytes.remove_suffix(1);
  return bytes;
}

}  // namespace

std::vector<std::string> ScreenFileLines(std::string_view bytes) {
  LineReader reader(std::string(WithoutMetadata(bytes)), LineBreaks::kCrLfOnly);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

// ---- FileWriter ---------------------------------------------------------------------

FileWriter::FileWriter(std::unique_ptr<FileHandle> handle, std::string path)
    : handle_(std::move(handle)), path_(std::move(path)) {}

FileWriter::FileWriter(FileWriter&&) noexcept = default;

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_->Close();
    handle_ = std::move(other.handle_);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileWriter::~FileWriter() {
  if (handle_) handle_->Close();  // a failure here has nowhere to go; Close() reports it
}

void FileWriter::Write(std::string_view bytes) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Write(bytes); error != 0) throw ErrorFromErrno(error, path_);
}

void FileWriter::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);  // one write, so a line from another node never lands inside this one
}

void FileWriter::Truncate(uint64_t length) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Truncate(length); error != 0) throw ErrorFromErrno(error, path_);
}

void FileWriter::Sync() {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Sync(); error != 0) throw ErrorFromErrno(error, path_);
}

void FileWriter::Close() {
  if (!handle_) return;
  std::unique_ptr<FileHandle> handle = std::move(handle_);
  if (int error = handle->Close(); error != 0) throw ErrorFromErrno(error, path_);
}

bool FileWriter::LockExclusive(std::chrono::milliseconds limit) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  const int error = handle_->LockExclusive(limit);
  if (error == EINTR) return false;
  if (error == EWOULDBLOCK) {
    throw DoorError(
        kPathFileAccessError,
        path_ + ": another program still holds its lock after " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
            " seconds");
  }
  if (error != 0) throw ErrorFromErrno(error, path_);
  return true;
}

// ---- Files --------------------------------------------------------------------------

Files::Files(FileSystem& host, DriveMap drives, std::string current_directory)
    : host_(host), drives_(std::move(drives)), current_directory_(std::move(current_directory)) {}

std::string Files::HostPath(std::string_view path) const {
  return Resolve(host_, drives_, current_directory_, path).host;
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
  const std::string directory = Resolve(host_, drives_, current_directory_, directory_part).host;
  std::vector<std::string> names;
  if (host_.ListDirectory(directory, names) != 0) return false;
  EntryInfo info;
  for (const std::string& candidate : names) {
    if (DosWildcardMatch(name, candidate) && host_.Stat(Join(directory, candidate), info) == 0 &&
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
  Resolved resolved = Resolve(host_, drives_, current_directory_, path);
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
std::optional<FileWriter> OpenWriter(FileSystem& host, const Resolved& resolved, WriteMode mode) {
  std::unique_ptr<FileHandle> handle;
  const int error = host.Open(resolved.host, mode, handle);
  if (error == EEXIST && mode == WriteMode::kCreateNew) return std::nullopt;
  if (error != 0) throw FailureAt(error, resolved);
  return FileWriter(std::move(handle), resolved.host);
}

}  // namespace

FileWriter Files::OpenForWriting(std::string_view path) {
  return *OpenWriter(host_, Resolve(host_, drives_, current_directory_, path),
                     WriteMode::kTruncate);
}

FileWriter Files::OpenForAppending(std::string_view path) {
  return *OpenWriter(host_, Resolve(host_, drives_, current_directory_, path), WriteMode::kAppend);
}

std::optional<FileWriter> Files::CreateNew(std::string_view path) {
  return OpenWriter(host_, Resolve(host_, drives_, current_directory_, path),
                    WriteMode::kCreateNew);
}

void Files::Delete(std::string_view path) {
  Resolved resolved = Resolve(host_, drives_, current_directory_, path);
  if (int error = host_.Remove(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::MakeDirectory(std::string_view path) {
  Resolved resolved = Resolve(host_, drives_, current_directory_, path);
  if (int error = host_.MakeDirectory(resolved.host); error != 0) throw FailureAt(error, resolved);
}

void Files::ChangeDirectory(std::string_view path) {
  Resolved resolved = Resolve(host_, drives_, current_directory_, path);
  if (int error = host_.CheckDirectory(resolved.host); error != 0) {
    // Under DOS a directory that is not there, or a file in its place, is "path not found".
    if (error == ENOENT) throw DoorError(kPathNotFound, resolved.host + ": no such directory");
    throw ErrorFromErrno(error, resolved.host);
  }
  current_directory_ = resolved.host;
}

}  // namespace hgp::platform
