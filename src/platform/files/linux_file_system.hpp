// The host file system on Linux: plain POSIX calls, each answering 0 or its errno.
// No case folding and no DOS rules here; the door's file services add those above.
#pragma once

#include "platform/files/file_system.hpp"

namespace hgp::platform {

class LinuxFileSystem : public FileSystem {
 public:
  int Stat(const std::string& path, EntryInfo& info) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  // The kinds are readdir's d_type.
  int VisitDirectory(
      const std::string& path,
      const std::function<void(std::string_view name, EntryKind kind)>& visit) override;
  // A directory gives EISDIR, as DOS refused to open one as a file; a FIFO, a device or
  // a socket gives kNotRegularFile, without waiting and without reading it.
  int ReadFile(const std::string& path, std::string& contents, size_t limit) override;
  // As ReadFile, the entry opened with O_NOFOLLOW and looked at only once it is open.
  int ReadEntry(const std::string& path, std::string& contents, size_t limit) override;
  // In pieces of 64 KB, through one buffer.
  int ReadFilePieces(const std::string& path, size_t limit,
                     const std::function<void(std::string_view)>& take) override;
  // Files are created with mode 0666 less the umask. The handle's lock is flock(2), so
  // it holds between processes and between two handles of one process alike.
  // An append opens with O_CREAT and, where that fails with EEXIST for a file that is
  // there (as GlusterFS has been seen to answer), once more without it.
  int Open(const std::string& path, WriteMode mode, std::unique_ptr<FileHandle>& handle) override;
  // Named .hgp-PID-N-RANDOM.tmp, made with O_EXCL.
  int CreateTemporary(const std::string& directory, std::string& path,
                      std::unique_ptr<FileHandle>& handle) override;
  // link(2). On NFS a link whose answer was lost is sent again and refused with EEXIST
  // though it was made: the link count of `existing` tells (open(2) on O_EXCL).
  int Link(const std::string& existing, const std::string& new_path) override;
  int Remove(const std::string& path) override;
  // rename(2) to a name made as CreateTemporary makes its names, which no other process
  // is given, so nothing is replaced.
  int RenameAside(const std::string& path, std::string& private_path) override;
  int MakeDirectory(const std::string& path) override;
  int CheckDirectory(const std::string& path) override;
};

}  // namespace hgp::platform
