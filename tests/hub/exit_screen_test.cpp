// The two ends of a call in order: the exit screen and its goodbye, and the fatal-error
// screen with the number it is given.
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

TEST(ExitScreen, ShowsItsPictureWaitsForEnterAndSaysGoodbye) {
  DoorHome home;
  home.Add("HGP-EXIT.ANS", testing::kExitPicture);
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  CallHarness call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q").AfterSeeing("Enter: ").Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  const std::string sent = call.sent();
  const size_t exit = sent.find("\x1b[0m\x1b[2J\x1b[H<exit picture>");
  ASSERT_NE(exit, std::string::npos) << sent;
  EXPECT_THAT(
      sent.substr(exit),
      ::testing::StartsWith(
          "\x1b[0m\x1b[2J\x1b[H<exit picture>\r\nEnter: \x1b[30m \x1b[1D"
          "\x1b[37m\r\n\x1b[0m\x1b[2J\x1b[H"
          "\r\n Haggleport Version 1.41.\r\n\r\n Please Wait While The BBS Reloads...\r\n"));
  // One second's pause before the door is left.
  EXPECT_GE(call.ElapsedSeconds() - static_cast<double>(call.WaitedTicksWhenSent(
                                        " Please Wait While The BBS Reloads...")) /
                                        18.2,
            0.9);
}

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
