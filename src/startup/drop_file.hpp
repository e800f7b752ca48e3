// Turns the command-line tail and the drop file it names (DOOR.SYS, DOOR32.SYS,
// DORINFOx.DEF, CHAIN.TXT or EZYDROP.SEC) into the caller record, or into the reason the
// door cannot take the call. Pure: the caller supplies the existence test and the file's
// lines, so no file system is touched here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "call/caller_record.hpp"
#include "platform/files/file_system.hpp"
#include "serial/line_driver.hpp"

namespace hgp::startup {

// What is at the DOS path: an ordinary file, nothing, a directory, or something else
// (a FIFO, a device, a socket).
using KindAtPath = std::function<platform::EntryKind(std::string_view path)>;
// The first `limit` bytes of the file at the DOS path, no more. May throw (a
// platform::DoorError, say) when the file cannot be read.
using ReadHead = std::function<std::string(std::string_view path, size_t limit)>;

// As much of a drop file as is read: its first lines, in its first bytes. The longest
// layout has 52 lines of a few dozen characters; the rest of a file is never read.
inline constexpr size_t kDropFileBytes = 64 * 1024;
inline constexpr size_t kDropFileLines = 64;

struct DropFileError {
  enum class Reason {
    kNotFound,       // no ordinary file at the path (a directory, FIFO or device counts as none)
    kNotRecognised,  // the path names no kind of drop file the door reads
    kUnreadable,     // the file is there but reading it failed
    kTooShort,       // the file ends before the line with the minutes left
    kNoCallerName,   // neither the name line nor the alias line names anybody
  };
  std::string path;     // DropFilePath: upper-cased, as the error screen shows it
  std::string written;  // the path as the sysop wrote it, for the system log
  Reason reason = Reason::kNotFound;
  std::string detail;  // for the sysop: what was found, in a few words
};

// What DOOR32.SYS says of the caller's line: its comm type (0 local, 1 serial, 2 telnet)
// and the handle the board left open for the door, both read as the kit reads a number
// (so -1 stays -1 and a number beyond 32 bits saturates).
struct Door32Line {
  int32_t comm_type = 0;
  int32_t handle = -1;
  // Line 4 names Synchronet, whose socket is a pass-through of its own: the telnet work
  // is done on both sides of it already, so the door must do none.
  bool telnet_done_by_board = false;
};

// A filled record; the line that DOOR.SYS named on line 1 when it used the COM0:STDIO or
// COM0:SOCKETn form of boards that run native doors; and DOOR32.SYS's line.
struct DropFileReading {
  call::CallerRecord caller;
  std::optional<serial::LineSpec> named_line;
  std::optional<Door32Line> door32_line;
};

using DropFileResult = std::variant<DropFileReading, DropFileError>;

// DropFilePath from the tail: leading blanks skipped, a to z upper-cased, trailing
// blanks kept.
std::string DropFilePathFromTail(std::string_view tail);

// The format a path names, by the file's own name: DOOR32.SYS, DORINFOx.DEF and
// CHAIN.TXT by the whole name; otherwise "SEC" in it makes it EZYDROP.SEC, else "DOOR"
// makes it DOOR.SYS (C:\SECURE\DOOR.SYS is a DOOR.SYS). Only a name that is none of
// these leaves it to the directories, by the two words (C:\DOORS\DROP.TXT is a
// DOOR.SYS). Looks at the upper-cased path; does not look at the file.
call::DropFileFormat RecogniseDropFile(std::string_view upper_cased_path);

// The line-1 forms COM0:STDIO and COM0:SOCKETn (any case); nothing for any other text.
std::optional<serial::LineSpec> LineNamedByPortLine(std::string_view line);

// The whole start-up reading: an empty tail gives the local defaults; otherwise the file
// must exist, be recognised and hold at least the line with the minutes left. Lines end
// at CR LF or a lone LF; lines the file lacks read as empty; a missing or blank alias
// becomes the caller's name.
DropFileResult ReadDropFile(std::string_view tail, const KindAtPath& kind_at,
                            const ReadHead& read_head);

// One line for a log or stderr: the path as the sysop wrote it, and the reason.
std::string DescribeDropFileError(const DropFileError& error);

}  // namespace hgp::startup
