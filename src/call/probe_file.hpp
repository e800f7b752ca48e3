// The door's two questions about a file: is it there (FEXIST), and is it there with
// something in it (ProbeFile, which deletes an empty file as it goes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.hpp"

namespace hgp::call {

enum class Presence { kAbsent, kPresent };

// Present when the file exists and holds at least one byte. Nothing is ever created: a
// missing file is absent wherever it is, so a probe of \HGP-CONF.ANS at the root of a
// drive mapped to / works for an ordinary user, and a read-only file is present. An
// empty file is deleted and absent (absent too when it may not be deleted). Fails with
// 76 when the file's directory is missing, and with the file's own error number when
// it exists but cannot be read (70 permission, 75 a directory, a FIFO or a device).
// Reads one byte at most.
Presence ProbeFile(platform::Files& files, std::string_view path);

// What ProbeFile and a read of the file after it give, in one read when the file is
// there: its bytes, as far as `limit` goes, and the host path they were read from; or
// nothing when the probe finds the file absent (an empty file deleted as the probe
// deletes it). Fails as the probe or the read would.
struct ProbedFile {
  std::string bytes;
  std::string host;
};
std::optional<ProbedFile> ReadIfPresent(platform::Files& files, std::string_view path,
                                        platform::ReadLimit limit);

// True when an ordinary file (never a directory) matches `path`; * and ? match any
// names. Nothing is opened, created or changed; a missing directory is simply false.
bool FEXIST(const platform::Files& files, std::string_view path);

}  // namespace hgp::call
