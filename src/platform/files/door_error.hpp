// The door's failures: an error number from the door's table (53 file not found,
// 76 path not found, ...) carried up to the fatal-error screen, and the one errno map.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace hgp::platform {

// Error numbers the door shows on its fatal-error screen.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The door's error number for a failed system call's errno.
int ErrorNumberFromErrno(int error);

// What an error number means, in a few words ("permission denied" for 70); empty for a
// number the door never shows.
std::string_view ErrorNumberName(int number);

// An unexpected failure: its error number, and a detail for the sysop (path, errno text).
class DoorError : public std::runtime_error {
 public:
  DoorError(int number, const std::string& detail);
  int number() const { return number_; }

 private:
  int number_;
};

// A DoorError for a failed system call on `what` (usually a path).
DoorError ErrorFromErrno(int error, const std::string& what);

}  // namespace hgp::platform
