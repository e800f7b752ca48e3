// The single map from the host's errno to the door's error numbers.
#include "platform/door_error.hpp"

#include <cerrno>
#include <cstring>

#include "platform/file_system.hpp"

namespace hgp::platform {

namespace {

// Turns a host errno into a DoorError with a door number and a readable text. ErrorFromErrno
// builds both, taking the number from ErrorNumberFromErrno, which scans a table of these rows for
// the first match. Both functions test kNotRegularFile themselves, as it has no row and gets its
// own wording.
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

}  // namespace

int ErrorNumberFromErrno(int error) {
  if (error == kNotRegularFile) return kPathFileAccessError;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.error == error) return row.number;
  }
  // An errno without a row, such as EPIPE, ends here. So does 0, so callers must rule out success
  // first.
  return kDeviceIoError;
}

DoorError::DoorError(int number, const std::string& detail)
    : std::runtime_error(detail), number_(number) {}

DoorError ErrorFromErrno(int error, const std::string& what) {
  // ENOENT for "/srv/a" gives kFileNotFound and "/srv/a: " followed by the system's message.
  const std::string reason = error == kNotRegularFile
                                 ? "not a regular file (a FIFO, a device or a socket)"
                                 : std::strerror(error);
  return DoorError(ErrorNumberFromErrno(error), what + ": " + reason);
}

}  // namespace hgp::platform
