// An in-memory host file system for tests: directories and files under "/", names
// compared by their bytes as Linux does, a read-only flag, and failures injected on cue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.hpp"

namespace hgp::testing {

// The operations a test can make fail with an errno of its choosing.
enum class FileOperation {
  kStat,
  kListDirectory,
  kReadFile,
  kOpen,
  kCreateTemporary,  // on the directory's path
  kLink,             // on the new name's path
  kRemove,
  kRenameAside,
  kMakeDirectory,
  kCheckDirectory,
  kWrite,
  kTruncate,
  kSync,
  kLock,
  kClose,
};

class MemoryFileSystem : public platform::FileSystem {
 public:
  MemoryFileSystem();

  // Both make the directories on the way. Paths are absolute host paths.
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, const std::string& bytes);
  // Something that is neither a file nor a directory, as a FIFO or a device is: listed
  // as kOther, and refused with kNotRegularFile by every read.
  void AddOther(const std::string& path);
  // When the file was last written (the moment it was made, unless a test says).
  void SetModified(const std::string& path, std::chrono::system_clock::time_point when);
  // A read-only file refuses to be written; a read-only directory refuses new entries
  // and removals in it (EACCES), as a Linux directory without write permission does.
  void SetReadOnly(const std::string& path, bool read_only = true);
  // Every later `operation` on exactly `path` answers `error` (0 clears it).
  void InjectError(const std::string& path, FileOperation operation, int error);
  // A disk with room for only `bytes` more: a write that does not fit writes what does
  // and fails with ENOSPC, as a full Linux disk does; cutting a file back frees room.
  void SetFreeSpace(uint64_t bytes) { free_space_ = bytes; }

  bool Exists(const std::string& path) const;
  platform::EntryKind KindOf(const std::string& path) const;
  // The bytes of the file at `path`; the test fails loudly (std::out_of_range) when no
  // file is there.
  std::string Contents(const std::string& path) const;
  // How many times `operation` was asked for, on any path.
  uint64_t Asked(FileOperation operation) const {
    const auto found = asked_.find(operation);
    return found == asked_.end() ? 0 : found->second;
  }
  // Every path held, in byte order, directories included (for messages when a test fails).
  std::vector<std::string> Paths() const;

  int Stat(const std::string& path, platform::EntryInfo& info) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  int VisitDirectory(
      const std::string& path,
      const std::function<void(std::string_view name, platform::EntryKind kind)>& visit) override;
  int ReadFile(const std::string& path, std::string& contents, size_t limit) override;
  // There are no links here: as ReadFile.
  int ReadEntry(const std::string& path, std::string& contents, size_t limit) override;
  int Open(const std::string& path, platform::WriteMode mode,
           std::unique_ptr<platform::FileHandle>& handle) override;
  // Named /DIR/.tmp-N, N counting up from 1.
  int CreateTemporary(const std::string& directory, std::string& path,
                      std::unique_ptr<platform::FileHandle>& handle) override;
  int Link(const std::string& existing, const std::string& new_path) override;
  int Remove(const std::string& path) override;
  // Named /DIR/.tmp-N, as temporaries are; a directory is not moved (EISDIR).
  int RenameAside(const std::string& path, std::string& private_path) override;
  int MakeDirectory(const std::string& path) override;
  int CheckDirectory(const std::string& path) override;

  struct Node {
    platform::EntryKind kind = platform::EntryKind::kFile;
    std::string bytes;
    bool read_only = false;
    uint64_t serial = 0;  // creation order: directories list in it, as a real one may
    std::chrono::system_clock::time_point modified = std::chrono::system_clock::now();
  };

 private:
  int Injected(const std::string& path, FileOperation operation) const;
  // 0 when `path`'s parent is a directory; ENOENT or ENOTDIR otherwise.
  int ParentError(const std::string& path) const;
  // The node at `path`, after checking every directory on the way; nullptr and the
  // error when it cannot be reached.
  std::shared_ptr<Node> Find(const std::string& path, int& error) const;

  std::shared_ptr<Node> NewNode(platform::EntryKind kind, const std::string& bytes);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  uint64_t next_serial_ = 0;
  uint64_t temporaries_made_ = 0;
  std::map<std::pair<std::string, FileOperation>, int> injected_;
  mutable std::map<FileOperation, uint64_t> asked_;
  std::optional<uint64_t> free_space_;
};

}  // namespace hgp::testing
