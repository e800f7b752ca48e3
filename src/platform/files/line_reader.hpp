// Text files read a line at a time, as BASIC's LINE INPUT reads them.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/door_error.hpp"

namespace hgp::platform {

// ^Z, the DOS end-of-file mark that old editors and copy /a leave at a file's end.
inline constexpr char kDosEndMark = '\x1A';

// How a text file's lines end. Drop files and the door's data and list files take CR LF
// or a lone LF (sysops edit them on Linux, Linux boards write LF-only drop files);
// screen files end their lines at CR LF only, since a lone CR or LF inside a screen may
// be an AVATAR argument and must reach the caller as it is.
enum class LineBreaks { kCrLfOrLf, kCrLfOnly };

// Reads lines out of the bytes of a file: the ending is not part of the line, a last
// line without an ending is still a line, and reading past the last line fails with
// error 62, naming `source` (the file's path) when given.
// The failure of a read past the last line, after `lines_read` lines of `source`.
DoorError InputPastEndOfFile(std::string_view source, size_t lines_read);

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

}  // namespace hgp::platform
