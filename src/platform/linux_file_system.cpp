// POSIX calls behind FileSystem. Reads and writes retry on EINTR and short counts so a
// signal (a hang-up notice, a stop request) never loses part of a file.
#include "platform/linux_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hgp::platform {

namespace {

// Owns the descriptor: -1 means closed, after which Write and LockExclusive answer EBADF. The
// destructor drops close's error, so a caller who needs it must call Close first.
class LinuxFileHandle : public FileHandle {
 public:
  explicit LinuxFileHandle(int descriptor) : descriptor_(descriptor) {}
  ~LinuxFileHandle() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  int Write(std::string_view bytes) override {
    if (descriptor_ < 0) return EBADF;
    while (!bytes.empty()) {
      ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A short write goes on from where it stopped: 4 of 10 bytes taken leaves 6 for the next
      // pass. An error may therefore come after part of the bytes is in the file.
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
  }

  // Waits as long as another handle holds the lock; a signal only restarts the wait.
  int LockExclusive() override {
    if (descriptor_ < 0) return EBADF;
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int Close() override {
    if (descriptor_ < 0) return 0;
    int descriptor = descriptor_;
    // Cleared before the close, so the destructor cannot close the number again once another open
    // has been given it.
    descriptor_ = -1;
    // After close(2) fails the descriptor is gone all the same (Linux): never retry it.
    return ::close(descriptor) == 0 ? 0 : errno;
  }

 private:
  int descriptor_;
};

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

}  // namespace

// Follows symbolic links, so a dangling one answers ENOENT. On failure `info` is left at its
// defaults.
int LinuxFileSystem::Stat(const std::string& path, EntryInfo& info) {
  info = EntryInfo{};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  info.kind = KindOf(status.st_mode);
  info.size = static_cast<uint64_t>(status.st_size);
  return 0;
}

int LinuxFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, and it
    // leaves errno alone at the end. The value is saved before closedir can change it.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  return error;
}

int LinuxFileSystem::ReadFile(const std::string& path, std::string& contents) {
  contents.clear();
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  struct stat status {};
  int error = 0;
  // Asks the open descriptor, not the path, so the file checked is the one read even if the name
  // changes hands. The check is needed because a read-only open of a directory succeeds.
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else {
    char buffer[16384];
    for (;;) {
      ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      // Only a read of 0 ends the loop; the size from fstat is not used, so a file that grows
      // meanwhile is read to its new end.
      if (count == 0) break;
      contents.append(buffer, static_cast<size_t>(count));
    }
  }
  ::close(descriptor);
  // A failure halfway gives no partial contents.
  if (error != 0) contents.clear();
  return error;
}

int LinuxFileSystem::Open(const std::string& path, WriteMode mode,
                          std::unique_ptr<FileHandle>& handle) {
  // Closes whatever file the caller's handle still held, and leaves it null if the open fails.
  handle.reset();
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  switch (mode) {
    case WriteMode::kTruncate:
      flags |= O_TRUNC;
      break;
    case WriteMode::kAppend:
      flags |= O_APPEND;
      break;
    case WriteMode::kCreateNew:
      flags |= O_EXCL;
      break;
  }
  auto open_retrying = [&path](int open_flags) {
    int descriptor;
    do {
      descriptor = ::open(path.c_str(), open_flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
  };
  int descriptor = open_retrying(flags);
  // A network file system (GlusterFS) may answer EEXIST to a plain O_CREAT that lost a
  // race with another machine's: the file is there now, so open it as it is.
  if (descriptor < 0 && errno == EEXIST && mode != WriteMode::kCreateNew) {
    // O_TRUNC or O_APPEND stays in the flags. kCreateNew is kept out, since there EEXIST is the
    // answer the caller asked for.
    descriptor = open_retrying(flags & ~O_CREAT);
  }
  if (descriptor < 0) return errno;
  handle = std::make_unique<LinuxFileHandle>(descriptor);
  return 0;
}

int LinuxFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int LinuxFileSystem::MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

// The stat comes first so that a plain file answers ENOTDIR. X_OK asks for the right to reach
// entries by name, not to list or create them.
int LinuxFileSystem::CheckDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

}  // namespace hgp::platform
