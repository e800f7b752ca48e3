/*
 * Hands one call to the door's start-up and keeps each message it tells the sysop, in order.
 */
#include "support/startup/whole_call.hpp"

#include "startup/start_up.hpp"

namespace hgp::testing {

doorkit::ExitReason WholeCall::RunCall(call::CallerRecord& caller, platform::Files& files) {
  return startup::RunCall(caller, devices(), files, wall_clock,
                          [this](const std::string& message) { told_sysop_.push_back(message); });
}

}  // namespace hgp::testing
