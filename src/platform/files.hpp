// The door's file services: DOS-style paths (C:\RA\HGPORT, \HGP-CONF.ANS, HGPUSERS.INF)
// resolved on a Linux file system without regard to case, text read and written a line
// at a time, and every failure turned into the door's error number.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/door_error.hpp"
#include "platform/file_system.hpp"

namespace hgp::platform {

// How a text file's lines end. Drop files and the door's data and list files take CR LF
// or a lone LF (sysops edit them on Linux, Linux boards write LF-only drop files);
// screen files end their lines at CR LF only, since a lone CR or LF inside a screen may
// be an AVATAR argument and must reach the caller as it is.
enum class LineBreaks { kCrLfOrLf, kCrLfOnly };

// Reads lines out of the bytes of a file, as BASIC's LINE INPUT does: the ending is not
// part of the line, a last line without an ending is still a line, and reading past
// the last line fails with error 62, naming `source` (the file's path) when given.
class LineReader {
 public:
  LineReader(std::string bytes, LineBreaks breaks, std::string source = {});
  bool AtEnd() const;
  std::string ReadLine();  // DoorError 62 when AtEnd()

 private:
  std::string bytes_;
  LineBreaks breaks_;
  std::string source_;
  size_t position_ = 0;
  size_t lines_read_ = 0;
};

// The lines of a screen file as the door sends them: split at CR LF only, with a SAUCE
// record at the end (and its comment block and the ^Z before them) left out.
std::vector<std::string> ScreenFileLines(std::string_view bytes);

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

// An open file being written; each Write is passed on at once. Closing twice is harmless.
class FileWriter {
 public:
  explicit FileWriter(std::unique_ptr<FileHandle> handle, std::string path);
  FileWriter(FileWriter&&) noexcept;
  FileWriter& operator=(FileWriter&&) noexcept;
  ~FileWriter();
  void Write(std::string_view bytes);
  void WriteLine(std::string_view text);  // the text, then CR LF
  // Cuts the file back to `length` bytes.
  void Truncate(uint64_t length);
  // What was written is on the disk, or the failure is known, before Close.
  void Sync();
  void Close();
  // Holds an advisory lock on the whole file until Close. Waits at most `limit` for
  // another holder to let go, then fails with 75; false, without the lock, when a
  // hang-up or a request to stop comes first.
  [[nodiscard]] bool LockExclusive(std::chrono::milliseconds limit);

 private:
  std::unique_ptr<FileHandle> handle_;
  std::string path_;
};

// Maps drive letters to host directories; a drive not named maps to "/".
using DriveMap = std::map<char, std::string>;

class Files {
 public:
  // `current_directory` is a host path, usually the directory the door was started in.
  Files(FileSystem& host, DriveMap drives, std::string current_directory);

  // The host path for a DOS-style path. Backslash and slash both separate. A path that
  // begins with / is a Linux path; one that begins with a drive letter is on that
  // drive; one that begins with a backslash is at the root of drive C:; anything else
  // is relative to the current directory. Each component that exists is matched
  // against its directory's entries without regard to case (an exact match wins);
  // components that do not exist keep the case they are given.
  std::string HostPath(std::string_view path) const;

  // FEXIST: true when an ordinary file (never a directory) matches; * and ? match.
  bool FindFirst(std::string_view pattern) const;
  // What is at the path: kind none when nothing is (a missing directory on the way
  // included). Never fails.
  EntryInfo Stat(std::string_view path) const;

  // Reads of a regular file, as far as `limit` lets them go. Failures: 53 file missing,
  // 76 directory missing, 70 permission, 75 a directory, a FIFO, a device or a file
  // longer than a refusing limit, and the rest of the errno map.
  std::string ReadBytes(std::string_view path, ReadLimit limit) const;
  LineReader OpenForReading(std::string_view path, LineBreaks breaks, ReadLimit limit) const;

  FileWriter OpenForWriting(std::string_view path);    // created or emptied
  FileWriter OpenForAppending(std::string_view path);  // created when missing
  // Creates the file only when it does not exist yet; empty when it does.
  std::optional<FileWriter> CreateNew(std::string_view path);

  void Delete(std::string_view path);
  void MakeDirectory(std::string_view path);
  void ChangeDirectory(std::string_view path);
  const std::string& CurrentDirectory() const { return current_directory_; }

 private:
  FileSystem& host_;
  DriveMap drives_;
  std::string current_directory_;
};

}  // namespace hgp::platform
