// The host's file system under the door's file services: plain host paths, results as
// errno values. A Linux implementation, and an in-memory one for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hgp::platform {

enum class EntryKind { kNone, kFile, kDirectory, kOther };

struct EntryInfo {
  EntryKind kind = EntryKind::kNone;
  uint64_t size = 0;
};

enum class WriteMode { kTruncate, kAppend, kCreateNew };

class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual int Write(std::string_view bytes) = 0;  // 0 or an errno
  virtual int LockExclusive() = 0;                // 0 or an errno
  virtual int Close() = 0;                        // 0 or an errno
};

// Every operation answers 0 or the errno of its failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Stat(const std::string& path, EntryInfo& info) = 0;
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  virtual int ReadFile(const std::string& path, std::string& contents) = 0;
  virtual int Open(const std::string& path, WriteMode mode, std::unique_ptr<FileHandle>& handle) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int MakeDirectory(const std::string& path) = 0;
  // 0 when the directory can be entered (exists, is a directory, may be searched).
  virtual int CheckDirectory(const std::string& path) = 0;
};

}  // namespace hgp::platform
