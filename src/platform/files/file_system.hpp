// The host's file system under the door's file services: plain host paths, results as
// errno values. A Linux implementation, and an in-memory one for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hgp::platform {

enum class EntryKind { kNone, kFile, kDirectory, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kNone;
  uint64_t size = 0;
  // Which file it is: two paths with the same pair lead to one file (through a link, or
  // spelt in another case). Both 0 when nothing is there.
  uint64_t device = 0;
  uint64_t inode = 0;
  std::chrono::system_clock::time_point modified{};
};

enum class WriteMode { kTruncate, kAppend, kCreateNew };

// The answer, in place of an errno, for a path that holds something other than a
// regular file or a directory: a FIFO, a device, a socket. The door reads and writes
// regular files only; opening anything else could wait for ever or never end.
inline constexpr int kNotRegularFile = 0x10000;

class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual int Write(std::string_view bytes) = 0;  // 0 or an errno
  // Cuts the file back to `length` bytes.
  virtual int Truncate(uint64_t length) = 0;  // 0 or an errno
  // How long the file is now, in `size`.
  virtual int Size(uint64_t& size) = 0;  // 0 or an errno
  // Makes what was written reach the disk, so that a failure a network file system
  // would only report at the close is reported while the file is still open.
  virtual int Sync() = 0;  // 0 or an errno
  // 0 once the lock is held; EWOULDBLOCK when another holder still has it after
  // `limit`; EINTR when a hang-up or a request to stop came first.
  virtual int LockExclusive(std::chrono::milliseconds limit) = 0;
  virtual int Close() = 0;  // 0 or an errno
};

// Every operation answers 0 or the errno of its failure (or kNotRegularFile).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Stat(const std::string& path, EntryInfo& info) = 0;
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // Each entry of the directory but "." and "..", handed to `visit` as it is read (so a
  // directory of thousands is never held whole), with the kind the directory itself
  // records for it: a symbolic link is kOther whatever it leads to, and kNone means the
  // file system records no kind (then only a look at the entry tells).
  virtual int VisitDirectory(
      const std::string& path,
      const std::function<void(std::string_view name, EntryKind kind)>& visit) {
    std::vector<std::string> names;
    const int error = ListDirectory(path, names);
    for (const std::string& name : names) visit(name, EntryKind::kNone);
    return error;
  }
  // The first `limit` bytes of a regular file; what lies beyond is never read.
  virtual int ReadFile(const std::string& path, std::string& contents, size_t limit) = 0;
  // The same bytes handed to `take` in order, piece by piece as they are read, so that
  // a long file is never held whole. A failure to open comes before any piece; one met
  // while reading ends the pieces with its errno.
  virtual int ReadFilePieces(const std::string& path, size_t limit,
                             const std::function<void(std::string_view)>& take) {
    std::string contents;
    const int error = ReadFile(path, contents, limit);
    if (error == 0 && !contents.empty()) take(contents);
    return error;
  }
  // ReadFile for an entry that must be a regular file itself: a symbolic link as the
  // last component is refused with ELOOP, never followed.
  virtual int ReadEntry(const std::string& path, std::string& contents, size_t limit) = 0;
  // A regular file, made when missing (but for kCreateNew, which wants it missing).
  virtual int Open(const std::string& path, WriteMode mode,
                   std::unique_ptr<FileHandle>& handle) = 0;
  // A new, empty file in `directory`, open for writing, under a name of its own that no
  // other process is given and that none of the door's names can match; its host path
  // in `path`.
  virtual int CreateTemporary(const std::string& directory, std::string& path,
                              std::unique_ptr<FileHandle>& handle) = 0;
  // Gives the file at `existing` the further name `new_path`; EEXIST, changing nothing,
  // when anything has that name already.
  virtual int Link(const std::string& existing, const std::string& new_path) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Takes the entry at `path` out of its name and gives it a name of its own in the same
  // directory, in one step, as CreateTemporary names its files; its new host path in
  // `private_path`. ENOENT, changing nothing, when nothing has the name.
  virtual int RenameAside(const std::string& path, std::string& private_path) = 0;
  virtual int MakeDirectory(const std::string& path) = 0;
  // 0 when the directory can be entered (exists, is a directory, may be searched).
  virtual int CheckDirectory(const std::string& path) = 0;
};

}  // namespace hgp::platform
