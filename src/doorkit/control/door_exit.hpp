// Leaving the door: the one exception that unwinds every way out of a call to main,
// which closes what is left and ends the program with status 0.
#pragma once

#include <string>

namespace hgp::doorkit {

enum class ExitReason {
  kNormal,  // the main program's own end of the call
  kTimeLimit,
  kInactivity,
  kCarrierLost,  // also SIGHUP: the BBS or the terminal hung up
  kSysopHangUp,  // Alt-H
  kSysopReturn,  // Alt-R, Alt-X, and SIGTERM or SIGINT
};

std::string DescribeExitReason(ExitReason reason);

struct DoorExit {
  ExitReason reason;
};

}  // namespace hgp::doorkit
