// ProbeFile and FEXIST over the door's file services.
#include "call/probe_file.hpp"

#include <cerrno>

namespace hgp::call {

using platform::DoorError;
using platform::EntryKind;

namespace {
// One byte tells a file with something in it; the rest is never read.
constexpr platform::ReadLimit kFirstByte{1, platform::ReadLimit::Beyond::kLeft};
}  // namespace

Presence ProbeFile(platform::Files& files, std::string_view path) {
  const platform::FoundEntry found = files.Find(path);
  const platform::EntryInfo& info = found.entry;
  if (info.kind == EntryKind::kFile && info.size == 0) {
    try {
      files.Delete(path);
    } catch (const DoorError&) {
      // A directory that does not let the file go: it is empty all the same.
    }
    return Presence::kAbsent;
  }
  // Nothing there, in a directory that is: what a read would answer with 53.
  if (found.error == ENOENT && found.directory_exists) return Presence::kAbsent;
  // Reading tells the rest apart: a missing file (53) is absent, a missing directory
  // (76) and a file that may not be read keep their numbers.
  std::string bytes;
  try {
    bytes = files.ReadBytes(path, kFirstByte);
  } catch (const DoorError& error) {
    if (error.number() == platform::kFileNotFound) return Presence::kAbsent;
    throw;
  }
  return bytes.empty() ? Presence::kAbsent : Presence::kPresent;
}

std::optional<ProbedFile> ReadIfPresent(platform::Files& files, std::string_view path,
                                        platform::ReadLimit limit) {
  // A file that is there is read once; only a read that fails, or finds the file empty,
  // is left to the probe, which deletes an empty file and tells the failures apart.
  ProbedFile file;
  try {
    file.bytes = files.ReadBytes(path, limit, file.host);
    if (!file.bytes.empty()) return file;
  } catch (const DoorError& error) {
    if (error.number() == platform::kFileNotFound) return std::nullopt;
  }
  if (ProbeFile(files, path) == Presence::kAbsent) return std::nullopt;
  file.bytes = files.ReadBytes(path, limit, file.host);
  return file;
}

bool FEXIST(const platform::Files& files, std::string_view path) {
  return files.FindFirst(path);
}

}  // namespace hgp::call
