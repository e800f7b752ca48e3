#include "platform/files/record_directory.hpp"

#include <cerrno>
#include <chrono>
#include <vector>

namespace hgp::platform {

namespace {

// Another node's temporary lives for the milliseconds its write takes; one this old was
// left by a door that was killed (or lost its share) while it saved.
constexpr std::chrono::hours kAbandonedTemporaryAge{1};

bool IsDoorTemporary(std::string_view name) {
  return name.starts_with(".hgp-") && name.ends_with(".tmp");
}

ResolvedPath At(const std::string& host) {
  ResolvedPath resolved;
  resolved.host = host;
  return resolved;
}

// A record taken out of its name, under a name of its own: given back, unless it is let
// go, however the removal ends (a failure on the way included).
class TakenRecord {
 public:
  TakenRecord(FileSystem& host, std::string name, std::string taken)
      : host_(host), name_(std::move(name)), taken_(std::move(taken)) {}
  TakenRecord(const TakenRecord&) = delete;
  TakenRecord& operator=(const TakenRecord&) = delete;
  ~TakenRecord() {
    if (!taken_.empty()) GiveBack();
  }
  const std::string& path() const { return taken_; }

  // Back under its name, if nothing has taken the name meanwhile: link(2) replaces
  // nothing. True when it is back.
  bool GiveBack() {
    const int error = host_.Link(taken_, name_);
    if (error != 0) return false;
    LetGo();
    return true;
  }
  // Removes it: whatever name it has is gone.
  void LetGo() {
    host_.Remove(taken_);
    taken_.clear();
  }

 private:
  FileSystem& host_;
  std::string name_;
  std::string taken_;
};

}  // namespace

RecordDirectory::RecordDirectory(Files& files, std::string_view dos_directory)
    : files_(files), host_(files.HostPath(dos_directory)) {}

std::string RecordDirectory::HostPathOf(std::string_view name) const {
  return JoinHostPath(host_, name);
}

void RecordDirectory::List(
    const std::function<void(std::string_view name, EntryKind kind)>& visit) const {
  FileSystem& host = files_.host();
  std::vector<std::string> temporaries;
  const int error = host.VisitDirectory(host_, [&](std::string_view name, EntryKind kind) {
    if (IsDoorTemporary(name)) {
      temporaries.emplace_back(name);
    } else {
      visit(name, kind);
    }
  });
  if (error == ENOENT || error == ENOTDIR) {
    throw DoorError(kPathNotFound, host_ + ": no such directory");
  }
  if (error != 0) throw ErrorFromErrno(error, host_);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& name : temporaries) {
    EntryInfo info;
    const std::string path = HostPathOf(name);
    // One that is gone already was another node's, done meanwhile.
    if (host.Stat(path, info) == 0 && now - info.modified > kAbandonedTemporaryAge) {
      host.Remove(path);
    }
  }
}

RecordDirectory::Read RecordDirectory::ReadRecord(std::string_view name, ReadLimit limit) {
  Read read;
  const std::string path = HostPathOf(name);
  switch (const int error = files_.host().ReadEntry(path, read.bytes, limit.bytes)) {
    case 0:
      break;
    case ENOENT:
    case ESTALE:  // a network file system's word for a file removed on another machine
      read.found = Found::kMissing;
      return read;
    case EISDIR:
    case ELOOP:
    case kNotRegularFile:
      read.found = Found::kNotAFile;
      return read;
    default:
      throw FailureAt(error, At(path));
  }
  read.found = read.bytes.empty() ? Found::kEmpty : Found::kRecord;
  return read;
}

Creation RecordDirectory::Create(std::string_view name, std::string_view contents) {
  return files_.CreateWholeAt(HostPathOf(name), contents);
}

RecordDirectory::Removal RecordDirectory::RemoveIfHolding(
    std::string_view name, std::string_view expected, ReadLimit limit,
    const std::function<void(const std::string& bytes)>& rehome) {
  FileSystem& host = files_.host();
  const std::string path = HostPathOf(name);
  std::string taken_path;
  if (const int error = host.RenameAside(path, taken_path); error != 0) {
    if (error == ENOENT || error == ESTALE) return Removal::kGone;
    throw FailureAt(error, At(path));
  }
  TakenRecord taken(host, path, taken_path);
  std::string bytes;
  const int error = host.ReadEntry(taken.path(), bytes, limit.bytes);
  if (error == 0 && bytes == expected) {
    taken.LetGo();
    return Removal::kRemoved;
  }
  // Another record had the name by now (or something that is no record at all).
  if (!taken.GiveBack()) {
    if (error != 0) throw FailureAt(error, At(path));
    rehome(bytes);
    taken.LetGo();
  }
  return Removal::kChanged;
}

}  // namespace hgp::platform
