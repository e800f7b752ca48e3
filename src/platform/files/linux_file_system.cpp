// POSIX calls behind FileSystem. Reads and writes retry on EINTR and short counts so a
// signal (a hang-up notice, a stop request) never loses part of a file.
#include "platform/files/linux_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "platform/os/signals.hpp"

namespace hgp::platform {

namespace {

// The end of a wait for a lock: SIGALRM, caught for as long as the wait lasts and not
// restarted, so that flock() gives up with EINTR when it rings. The door ignores SIGALRM
// otherwise and keeps no other timer.
class LockDeadline {
 public:
  explicit LockDeadline(int milliseconds) {
    struct sigaction ring {};
    ring.sa_handler = [](int) {};
    sigemptyset(&ring.sa_mask);
    ring.sa_flags = 0;
    sigaction(SIGALRM, &ring, &previous_);
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  LockDeadline(const LockDeadline&) = delete;
  LockDeadline& operator=(const LockDeadline&) = delete;
  ~LockDeadline() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
};
// What a read asks for at a time once a file has grown past the size it was opened at.
constexpr size_t kGrownFilePiece = 16384;
// A piece of a file read in pieces.
constexpr size_t kReadPiece = 64 * 1024;

// read(), again after a signal that cut it short.
ssize_t ReadRetried(int descriptor, char* into, size_t size) {
  ssize_t count;
  do {
    count = ::read(descriptor, into, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

// A regular file opened with `flags`, or -1 and the reason in `error`: EISDIR for a
// directory, kNotRegularFile for a FIFO, a device or a socket. Anything already there
// that is no regular file is refused before it is opened (opening a device may have
// effects of its own); O_NONBLOCK keeps open() from waiting on a FIFO that took its
// place meanwhile, and is taken off again once the file is known to be regular. Its size
// when opened goes in `size`, when given.
// With `last_link` kRefused the path is a record's entry in a directory of the door's
// own (ADDS, MESSAGES), which a listing has usually said is a regular file: a symbolic
// link as its last component is refused by open itself (O_NOFOLLOW, ELOOP) and anything
// else that is no regular file by the fstat after it, with no look of its own first,
// which would be a round trip more on a network file system. Only root can put a device
// there.
enum class LastLink { kFollowed, kRefused };
int OpenRegularFile(const std::string& path, int flags, int& error, uint64_t* size = nullptr,
                    LastLink last_link = LastLink::kFollowed) {
  const bool refuse_link = last_link == LastLink::kRefused;
  struct stat status {};
  if (refuse_link) {
    flags |= O_NOFOLLOW;
  } else if (::stat(path.c_str(), &status) != 0) {
    // Nothing there, and nothing to be made: open() could only say the same.
    if ((flags & O_CREAT) == 0 && (errno == ENOENT || errno == ENOTDIR)) {
      error = errno;
      return -1;
    }
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : kNotRegularFile;
    return -1;
  }
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    error = errno == ENXIO ? kNotRegularFile : errno;  // a FIFO with nobody reading it
    return -1;
  }
  error = 0;
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = kNotRegularFile;
  } else if (const int now = ::fcntl(descriptor, F_GETFL);
             now < 0 || ::fcntl(descriptor, F_SETFL, now & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(descriptor);
    return -1;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(status.st_size);
  return descriptor;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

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
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
  }

  int Truncate(uint64_t length) override {
    if (descriptor_ < 0) return EBADF;
    while (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int Size(uint64_t& size) override {
    if (descriptor_ < 0) return EBADF;
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) return errno;
    size = static_cast<uint64_t>(status.st_size);
    return 0;
  }

  int Sync() override {
    if (descriptor_ < 0) return EBADF;
    while (::fdatasync(descriptor_) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // A hang-up or a stop ends the wait at once: the door's handlers for them are not
  // restarted, so flock() gives up with EINTR.
  int LockExclusive(std::chrono::milliseconds limit) override {
    if (descriptor_ < 0) return EBADF;
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    // Waiting in flock() itself puts the door in the queue of the kernel, or of a network
    // file system's server, and the lock goes to the waiters in turn. Trying again after
    // pauses that grow would hand it to whoever arrived last and tries most often, so that
    // under a steady stream of callers one who came early could wait out the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // A hang-up or a stop that comes in the instant between this look and flock() is
      // seen when the deadline rings.
      if (PendingSignal() != DoorSignal::kNone) return EINTR;
      const int left = MillisecondsUntil(deadline);
      if (left == 0) return EWOULDBLOCK;
      int error = 0;
      {
        const LockDeadline ring(left);
        if (::flock(descriptor_, LOCK_EX) == 0) return 0;
        error = errno;
      }
      if (error != EINTR) return error;
    }
  }

  int Close() override {
    if (descriptor_ < 0) return 0;
    int descriptor = descriptor_;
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

int LinuxFileSystem::Stat(const std::string& path, EntryInfo& info) {
  info = EntryInfo{};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  info.kind = KindOf(status.st_mode);
  info.size = static_cast<uint64_t>(status.st_size);
  info.device = static_cast<uint64_t>(status.st_dev);
  info.inode = static_cast<uint64_t>(status.st_ino);
  info.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(status.st_mtim.tv_sec) +
          std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  return 0;
}

int LinuxFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  return VisitDirectory(path,
                        [&names](std::string_view name, EntryKind) { names.emplace_back(name); });
}

int LinuxFileSystem::VisitDirectory(
    const std::string& path,
    const std::function<void(std::string_view name, EntryKind kind)>& visit) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    EntryKind kind = EntryKind::kOther;
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::kFile;
        break;
      case DT_DIR:
        kind = EntryKind::kDirectory;
        break;
      case DT_UNKNOWN:
        kind = EntryKind::kNone;
        break;
      default:  // links, FIFOs, devices, sockets
        break;
    }
    visit(entry->d_name, kind);
  }
  ::closedir(directory);
  return error;
}

namespace {

// The first `limit` bytes of the regular file at `path`.
int ReadRegularFile(const std::string& path, std::string& contents, size_t limit,
                    LastLink last_link) {
  contents.clear();
  int error = 0;
  uint64_t size = 0;
  const int descriptor = OpenRegularFile(path, O_RDONLY, error, &size, last_link);
  if (descriptor < 0) return error;
  // Read in one piece of the size the file was found to have, and a byte more: a read
  // that stops short of what it asked for has met the end, so a file as long as it was
  // found takes one read. One that has grown meanwhile goes on in further pieces.
  size_t room = size < limit ? static_cast<size_t>(size) + 1 : limit;
  size_t got = 0;
  contents.resize(room);
  for (;;) {
    if (got == room) {
      if (room == limit) break;
      room = std::min(limit, room + kGrownFilePiece);
      contents.resize(room);
    }
    const ssize_t count = ReadRetried(descriptor, contents.data() + got, room - got);
    if (count < 0) {
      error = errno;
      break;
    }
    if (count == 0) break;
    got += static_cast<size_t>(count);
    if (got < room && got == size) break;  // the end, where the file was found to end
  }
  ::close(descriptor);
  contents.resize(error != 0 ? 0 : got);
  return error;
}

}  // namespace

int LinuxFileSystem::ReadFile(const std::string& path, std::string& contents, size_t limit) {
  return ReadRegularFile(path, contents, limit, LastLink::kFollowed);
}

int LinuxFileSystem::ReadEntry(const std::string& path, std::string& contents, size_t limit) {
  return ReadRegularFile(path, contents, limit, LastLink::kRefused);
}

int LinuxFileSystem::ReadFilePieces(const std::string& path, size_t limit,
                                    const std::function<void(std::string_view)>& take) {
  int error = 0;
  uint64_t size = 0;
  const int descriptor = OpenRegularFile(path, O_RDONLY, error, &size);
  if (descriptor < 0) return error;
  // Fresh memory costs a page fault a page: a buffer of its own for a file of a
  // megabyte would cost more than reading it.
  const std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  for (size_t got = 0; got < limit;) {
    // A short read at the size the file was found to have is its end, as in ReadFile.
    if (got == size && got % kReadPiece != 0) break;
    const ssize_t count = ReadRetried(descriptor, buffer.get(), std::min(kReadPiece, limit - got));
    if (count < 0) {
      error = errno;
      break;
    }
    if (count == 0) break;
    got += static_cast<size_t>(count);
    take(std::string_view(buffer.get(), static_cast<size_t>(count)));
  }
  ::close(descriptor);
  return error;
}

int LinuxFileSystem::Open(const std::string& path, WriteMode mode,
                          std::unique_ptr<FileHandle>& handle) {
  handle.reset();
  int flags = O_WRONLY | O_CREAT;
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
  int error = 0;
  int descriptor = OpenRegularFile(path, flags, error);
  // A network file system (GlusterFS) may answer EEXIST to a plain O_CREAT that lost a
  // race with another machine's: the file is there now, so open it as it is.
  if (descriptor < 0 && error == EEXIST && mode != WriteMode::kCreateNew) {
    descriptor = OpenRegularFile(path, flags & ~O_CREAT, error);
  }
  if (descriptor < 0) {
    // A directory or a FIFO is there already, as far as creating a new file goes.
    if (mode == WriteMode::kCreateNew && (error == EISDIR || error == kNotRegularFile)) {
      return EEXIST;
    }
    return error;
  }
  handle = std::make_unique<LinuxFileHandle>(descriptor);
  return 0;
}

namespace {

// A name in `directory` that no other process is given: the door's pid, a count of its
// own and a random number. The door never reads a name of this form as one of its files.
std::string PrivateName(const std::string& directory) {
  static std::atomic<uint64_t> made{0};
  static std::random_device random;
  return directory + (directory.ends_with('/') ? "" : "/") + ".hgp-" + std::to_string(::getpid()) +
         "-" + std::to_string(made++) + "-" + std::to_string(random()) + ".tmp";
}

}  // namespace

int LinuxFileSystem::CreateTemporary(const std::string& directory, std::string& path,
                                     std::unique_ptr<FileHandle>& handle) {
  handle.reset();
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    path = PrivateName(directory);
    const int descriptor = OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL, error);
    if (descriptor >= 0) {
      handle = std::make_unique<LinuxFileHandle>(descriptor);
      return 0;
    }
  }
  return error;
}

int LinuxFileSystem::Link(const std::string& existing, const std::string& new_path) {
  if (::link(existing.c_str(), new_path.c_str()) == 0) return 0;
  const int error = errno;
  struct stat status {};
  if (::stat(existing.c_str(), &status) == 0 && status.st_nlink == 2) return 0;
  return error;
}

int LinuxFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int LinuxFileSystem::RenameAside(const std::string& path, std::string& private_path) {
  const size_t slash = path.rfind('/');
  private_path =
      PrivateName(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
  return ::rename(path.c_str(), private_path.c_str()) == 0 ? 0 : errno;
}

int LinuxFileSystem::MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int LinuxFileSystem::CheckDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

}  // namespace hgp::platform
