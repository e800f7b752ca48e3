// The single map from the host's errno to the door's error numbers.
#include "platform/files/door_error.hpp"

#include <cerrno>
#include <cstring>

#include "platform/files/file_system.hpp"

namespace hgp::platform {

namespace {

// Pairs a host errno with the door's number for it. The table is scanned from the top and the
// first match wins, so an errno needs just one row, while several may share a number: ENOSPC,
// EDQUOT and EFBIG all give 61.
struct ErrnoRow {
  int error;
  int number;
};

// Where DOS had one answer and Linux has several, they share the DOS number.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EACCES, kPermissionDenied},
    {EPERM, kPermissionDenied},
    {EROFS, kPermissionDenied},
    {EISDIR, kPathFileAccessError},
    {EBUSY, kPathFileAccessError},
    {ETXTBSY, kPathFileAccessError},
    {EAGAIN, kPathFileAccessError},
    {EEXIST, kPathFileAccessError},
    {ENOTEMPTY, kPathFileAccessError},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {EIO, kDeviceIoError},
    {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable},
    {ENAMETOOLONG, kBadFileName},
    {EINVAL, kBadFileName},
    {ENOMEM, kOutOfMemory},
    {EBADF, kBadFileNameOrNumber},
};

// Keyed by the door's number, not by errno. A number added to ErrorNumber needs a row here too, or
// its name comes back empty.
struct NameRow {
  int number;
  std::string_view name;
};

constexpr NameRow kNames[] = {
    {kIllegalFunctionCall, "illegal function call"},
    {kOverflow, "overflow"},
    {kOutOfMemory, "out of memory"},
    {kSubscriptOutOfRange, "subscript out of range"},
    {kOutOfStringSpace, "out of string space"},
    {kBadFileNameOrNumber, "bad file name or number"},
    {kFileNotFound, "file not found"},
    {kBadFileMode, "bad file mode"},
    {kFileAlreadyOpen, "file already open"},
    {kDeviceIoError, "device I/O error"},
    {kDiskFull, "disk full"},
    {kInputPastEndOfFile, "input past end of file"},
    {kBadFileName, "bad file name"},
    {kTooManyFiles, "too many files"},
    {kDeviceUnavailable, "device unavailable"},
    {kPermissionDenied, "permission denied"},
    {kDiskNotReady, "disk not ready"},
    {kDiskMediaError, "disk-media error"},
    {kPathFileAccessError, "path/file access error"},
    {kPathNotFound, "path not found"},
};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and the caller need
// not copy it.
std::string_view ErrorNumberName(int number) {
  for (const NameRow& row : kNames) {
    if (row.number == number) return row.name;
  }
  return {};
}

int ErrorNumberFromErrno(int error) {
  // kNotRegularFile is the file system's own answer, not an errno, so it has no row and is tested
  // before the scan.
  if (error == kNotRegularFile) return kPathFileAccessError;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.error == error) return row.number;
  }
  // An errno without a row, such as EINTR, becomes 57. So would 0, so callers test for success
  // first.
  return kDeviceIoError;
}

// what() gives back the detail alone; a screen that wants the number asks number().
DoorError::DoorError(int number, const std::string& detail)
    : std::runtime_error(detail), number_(number) {}

// Builds the error but leaves the throw to the caller. ENOENT on /srv/a gives number 53 and a
// detail that starts with "/srv/a: ".
DoorError ErrorFromErrno(int error, const std::string& what) {
  // strerror has no text for kNotRegularFile, so that case brings its own words. Its result is
  // copied into a string at once, because a later strerror call may overwrite the buffer.
  const std::string reason = error == kNotRegularFile
                                 ? "not a regular file (a FIFO, a device or a socket)"
                                 : std::strerror(error);
  return DoorError(ErrorNumberFromErrno(error), what + ": " + reason);
}

}  // namespace hgp::platform
