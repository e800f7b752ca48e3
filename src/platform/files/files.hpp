// The door's file services: DOS-style paths resolved on a Linux file system without
// regard to case (dos_paths.hpp), text read a line at a time (line_reader.hpp), files
// written (file_writer.hpp), and every failure turned into the door's error number.
// Files that other nodes share are changed only in ways that stay whole across
// processes and on a network file system: a file created complete or not at all, a
// line appended in one write.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/door_error.hpp"
#include "platform/files/dos_paths.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/file_writer.hpp"
#include "platform/files/line_reader.hpp"
#include "platform/files/screen_file_metadata.hpp"

namespace hgp::platform {

// How much of a file the door reads: no file of a kind holds more that can matter, and
// nothing in its place (a FIFO, /dev/zero, a file grown by mistake) makes the door read
// without end.
struct ReadLimit {
  enum class Beyond {
    kLeft,     // what lies past `bytes` is not read: the file is its first `bytes`
    kRefused,  // a longer file is no file of this kind: error 75
  };
  size_t bytes;
  Beyond beyond;
};

// Where a DOS-style path leads and what is there: what Files::Find answers.
struct FoundEntry {
  std::string host;              // the host path, as for HostPath
  bool directory_exists = true;  // false when a directory on the way is missing (76)
  int error = 0;                 // 0 when something is there, else the host's errno
  EntryInfo entry;               // kind none when nothing is
};

// What CreateWhole did: made the file, or found its name taken (by another node, or
// anything else already there), so the caller can try the next name.
enum class Creation { kCreated, kTaken };

class Files {
 public:
  // `current_directory` is a host path, usually the directory the door was started in.
  Files(FileSystem& host, DriveMap drives, std::string current_directory);

  // The host path for a DOS-style path (see ResolveDosPath).
  std::string HostPath(std::string_view path) const;

  // FEXIST: true when an ordinary file (never a directory) matches; * and ? match.
  bool FindFirst(std::string_view pattern) const;
  // What is at the path: kind none when nothing is (a missing directory on the way
  // included). Never fails.
  EntryInfo Stat(std::string_view path) const;
  // The names in a directory (a DOS-style path, its separator at the end or not), as the
  // host spells them; empty when it cannot be listed. Never fails.
  std::optional<std::vector<std::string>> ListNames(std::string_view directory) const;
  // The same, with where the path leads and, when nothing is there, why. Never fails.
  FoundEntry Find(std::string_view path) const;

  // Reads of a regular file, as far as `limit` lets them go. Failures: 53 file missing,
  // 76 directory missing, 70 permission, 75 a directory, a FIFO, a device or a file
  // longer than a refusing limit, and the rest of the errno map.
  std::string ReadBytes(std::string_view path, ReadLimit limit) const;
  // The same, with the host path read in `host`, which failures later found in the
  // bytes can name.
  std::string ReadBytes(std::string_view path, ReadLimit limit, std::string& host) const;
  LineReader OpenForReading(std::string_view path, LineBreaks breaks, ReadLimit limit) const;
  // ReadBytes for a file too long to be worth holding whole (the registry of callers):
  // its bytes handed to `take` piece by piece, in order, with the same failures; a
  // refusing limit fails once the file is found longer, after the pieces within it.
  void ReadInPieces(std::string_view path, ReadLimit limit,
                    const std::function<void(std::string_view)>& take) const;

  FileWriter OpenForWriting(std::string_view path);    // created or emptied
  FileWriter OpenForAppending(std::string_view path);  // created when missing
  // Creates the file only when it does not exist yet; empty when it does.
  std::optional<FileWriter> CreateNew(std::string_view path);

  // Creates the file with all of `contents`, only if nothing has its name yet: no other
  // process ever sees it part-written, and of two nodes creating the same name at once
  // exactly one gets kCreated. The contents are written whole to a temporary file of
  // the same directory, which is then linked to the name (link(2) refuses a name that
  // exists, on a network file system too, where O_EXCL may not hold); the temporary
  // is removed whatever happens. Failures, with nothing left behind: 76 the directory
  // missing, 70 a directory the door may not write, 61 a full disk, and the errno map.
  Creation CreateWhole(std::string_view path, std::string_view contents);
  // The same for a host path found before: nothing is looked up on the way, so a name
  // that is not there yet costs no look at its directory.
  Creation CreateWholeAt(const std::string& host_path, std::string_view contents);
  // Adds `text` and CR LF at the end of the file (made when missing), whole or not at
  // all. The line goes in one write to a descriptor opened for appending, under the
  // file's lock (waited for at most `lock_wait`), so no other node's line lands inside
  // it, and one that a full disk cuts short is cut back to where it began: under the
  // lock, nothing another node appended can lie past that point. (The lock also lines
  // the appends up on a network file system, where appending alone is not atomic.)
  // False, adding nothing, when a hang-up or a stop ends the wait first. Failures as for
  // CreateWhole, and 75 when another program holds the lock for all of `lock_wait`.
  [[nodiscard]] bool AppendLine(std::string_view path, std::string_view text,
                                std::chrono::milliseconds lock_wait);

  void Delete(std::string_view path);
  void MakeDirectory(std::string_view path);
  void ChangeDirectory(std::string_view path);
  const std::string& CurrentDirectory() const { return current_directory_; }
  // The host file system these services work on, for the services of this layer that
  // take host paths found through them (record_directory.hpp).
  FileSystem& host() const { return host_; }

 private:
  ResolvedPath Resolve(std::string_view path) const;
  Creation CreateWholeAt(const ResolvedPath& resolved, std::string_view contents);
  // Forgets the names listed of the directory holding `host_path`, which these services
  // are about to change, so that a name they make is found in any case afterwards.
  void NamesChangeIn(const std::string& host_path) const;
  // Resolve for a path whose RememberedHostPath has just failed to open with `error`.
  ResolvedPath ResolveAfter(std::string_view path, int error) const;

  FileSystem& host_;
  DriveMap drives_;
  std::string current_directory_;
  bool current_checked_ = false;  // ChangeDirectory has found it a directory to enter
  // The directories found so far (see FoundDirectories): a call opens file after file
  // in a few directories, and a home whose path is stored in capitals would otherwise
  // be walked from the root, directory by directory, for every one of them.
  mutable FoundDirectories found_directories_;
};

}  // namespace hgp::platform
