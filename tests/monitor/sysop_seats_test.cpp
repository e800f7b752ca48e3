// The console and the monitors as the kit sees them: one keyboard whose keys come from
// any seat, and one shell that starts at the seat whose key asked for it.
#include "monitor/sysop_seats.hpp"

#include <gtest/gtest.h>

#include "support/platform/fake_keyboard.hpp"

namespace hgp::monitor {
namespace {

// A shell that only says whether it was started.
class SeatShellFake final : public platform::Shell {
 public:
  explicit SeatShellFake(bool available, int descriptor)
      : available_(available), descriptor_(descriptor) {}
  bool Available() const override { return available_; }
  bool Start(const platform::LocalScreen&) override { return running_ = available_; }
  int WaitDescriptor() const override { return descriptor_; }
  bool Running() override { return running_; }
  void Stop() override { running_ = false; }

 private:
  bool available_;
  int descriptor_;
  bool running_ = false;
};

TEST(SysopSeats, KeysFromEverySeatAndTheShellWhereItsKeyWasTyped) {
  testing::FakeKeyboard console_keys(10), monitor_keys(20);
  SeatShellFake console_shell(true, 11), monitor_shell(true, 21);
  SysopSeats seats;
  seats.Add(console_keys, console_shell);
  seats.Add(monitor_keys, monitor_shell);

  std::vector<platform::WaitSource> sources;
  seats.AddWaitSources(sources);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].descriptor, 10);
  EXPECT_EQ(sources[1].descriptor, 20);

  EXPECT_FALSE(seats.KeyWaiting());
  monitor_keys.PushAlt(platform::scan::kAltJ);
  EXPECT_TRUE(seats.AltHeld()) << "a monitor's Alt key is held as the console's would be";
  EXPECT_EQ(seats.BiosReadKey(), -platform::scan::kAltJ);
  ASSERT_TRUE(seats.shell().Available());
  ASSERT_TRUE(seats.shell().Start(platform::LocalScreen()));
  EXPECT_TRUE(monitor_shell.Running());
  EXPECT_FALSE(console_shell.Running());
  EXPECT_EQ(seats.shell().WaitDescriptor(), 21);
  seats.shell().Stop();
  EXPECT_FALSE(monitor_shell.Running());

  // The console's keys come first when both have one.
  monitor_keys.PushText("m");
  console_keys.PushAlt(platform::scan::kAltJ);
  EXPECT_EQ(seats.BiosReadKey(), -platform::scan::kAltJ);
  ASSERT_TRUE(seats.shell().Start(platform::LocalScreen()));
  EXPECT_TRUE(console_shell.Running());
  EXPECT_EQ(seats.ReadKeyText(), "m");

  monitor_keys.set_unfinished(true);
  EXPECT_TRUE(seats.KeyUnfinished());
}

TEST(SysopSeats, NoSeatNoKeyAndNoShell) {
  SysopSeats seats;
  EXPECT_FALSE(seats.KeyWaiting());
  EXPECT_FALSE(seats.shell().Available());
  EXPECT_FALSE(seats.shell().Start(platform::LocalScreen()));
  EXPECT_FALSE(seats.shell().Running());
  EXPECT_EQ(seats.shell().WaitDescriptor(), -1);
}

}  // namespace
}  // namespace hgp::monitor
