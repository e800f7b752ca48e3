// A whole call of the door in-process, from the kit's start to the end of the call:
// start-up, the screens and the way out, on a CallHarness's scripted line and keys and
// its fake clock.
//
//   WholeCall call;
//   call.AfterSeeing("1.41.").Caller("q");
//   EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
#pragma once

#include <string>
#include <vector>

#include "call/caller_record.hpp"
#include "platform/files/files.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::testing {

class WholeCall : public CallHarness {
 public:
  using CallHarness::CallHarness;

  // Runs a whole call of the door for `caller`, from the kit's start to the end of the
  // call, on `files`; the reason the call ended.
  doorkit::ExitReason RunCall(call::CallerRecord& caller, platform::Files& files);

  // What the door told the sysop in the call, in order.
  const std::vector<std::string>& told_sysop() const { return told_sysop_; }

 private:
  std::vector<std::string> told_sysop_;
};

}  // namespace hgp::testing
