// The fatal-error screen with the number it is given. The exit screen and its goodbye,
// which end a whole call, are in tests/startup/screen_calls_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "call/door_call.hpp"
#include "hub/hub_screens.hpp"
#include "support/call/door_home.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::hub {
namespace {

using call::CallerRecord;
using doorkit::ExitReason;
using testing::CallerNamed;
using testing::CallHarness;
using testing::DoorHome;

TEST(FatalErrorScreen, ShowsTheNumberItIsGiven) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  CallHarness call;
  call.AfterSeeing("Press Enter To Continue: ").Caller("\r");
  EXPECT_EQ(call.RunKit([&](doorkit::DoorKit& kit) {
    call.ClearSent();
    call::DoorCall door{kit, files, call.wall_clock, caller, "/SRV/BBS/HGPORT", "", false};
    FatalErrorScreen(door, platform::kFileNotFound);
  }),
            ExitReason::kNormal);
  const std::string sent = call.sent();
  const size_t contact_end = sent.find("\r\n", sent.find("\r\n") + 2);
  ASSERT_NE(contact_end, std::string::npos);
  EXPECT_EQ(sent.substr(0, sent.find("\r\n") + 2),
            "There has been a fatal error - error unknown. report to programmer\r\n");
  EXPECT_GT(contact_end, sent.find("\r\n") + 2) << "a contact line follows";
  // The field is blue on black with no room at all; Enter ends it and the door is left.
  EXPECT_THAT(sent.substr(contact_end),
              ::testing::StartsWith("\r\n\r\nError Code: 53\r\n\r\nPress Enter To Continue: "
                                    "\x1b[34m\x1b[0D\x1b[37m\r\n"));
}

}  // namespace
}  // namespace hgp::hub
