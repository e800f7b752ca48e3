// What every driver that carries a call must do, run against each of them with a real
// far end: bytes both ways, a received byte waking the door, whole sends, and the caller
// going away seen within a second.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <future>
#include <thread>

#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

using namespace std::chrono_literals;
using testing::LineRig;
using Clock = std::chrono::steady_clock;

struct RigCase {
  const char* name;
  LineRig (*make)();
};

const RigCase kRigs[] = {
    {"StdioOverPipes", testing::StdioOverPipes},
    {"StdioOverPty", testing::StdioOverPty},
    {"Socket", testing::SocketOverSocketPair},
    {"Telnet", testing::TelnetOverSocketPair},
    {"Tcp", testing::TcpToLoopback},
    {"SerialOverPty", testing::SerialOverPty},
};

class EveryLine : public ::testing::TestWithParam<RigCase> {
 protected:
  // A door ignores SIGPIPE from the start; so do these tests, which break pipes on purpose.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
  void SetUp() override { rig_ = GetParam().make(); }
  LineDriver& line() { return *rig_.line; }

  LineRig rig_;
};

TEST_P(EveryLine, CarriesBytesBothWays) {
  testing::WriteAll(rig_.far_write, "hello, door");
  EXPECT_EQ(testing::ReadKeys(line(), 11), "hello, door");
  EXPECT_FALSE(line().CharsWaiting());

  line().Send("hello, caller");
  EXPECT_EQ(testing::ReadBytes(rig_.far_read, 13), "hello, caller");
  EXPECT_FALSE(line().CarrierLost());
}

TEST_P(EveryLine, AReceivedByteWakesTheWaitAtOnce) {
  ASSERT_GE(line().WaitDescriptor(), 0);
  ASSERT_FALSE(line().CharsWaiting());
  std::thread caller([&] {
    std::this_thread::sleep_for(100ms);
    testing::WriteAll(rig_.far_write, "k");
  });
  pollfd watched{line().WaitDescriptor(), POLLIN, 0};
  Clock::time_point start = Clock::now();
  int ready = poll(&watched, 1, 5000);
  auto waited = Clock::now() - start;
  caller.join();
  EXPECT_EQ(ready, 1);
  EXPECT_LT(waited, 1s);
  ASSERT_TRUE(line().CharsWaiting());
  EXPECT_EQ(line().ReadChar(), 'k');
}

TEST_P(EveryLine, TheCallerGoingAwayWakesAnIdleWaitAtOnce) {
  // An idle door sleeps up to a minute: a caller who goes must end that sleep.
  const auto woke = testing::TimeUntilAWaitWakes(line(), [&] {
    std::this_thread::sleep_for(100ms);
    rig_.HangUp();
  });
  ASSERT_TRUE(woke.has_value()) << "still asleep 3 s after the caller went";
  EXPECT_LT(*woke, 1s);
  EXPECT_TRUE(line().CarrierLost());
}

TEST_P(EveryLine, ALargeSendArrivesWholeAndInOrder) {
  const std::string big = testing::Pattern(1 << 20);
  auto received = std::async(std::launch::async,
                             [&] { return testing::ReadBytes(rig_.far_read, big.size(), 10s); });
  EXPECT_TRUE(testing::SendWhole(line(), big));
  EXPECT_EQ(received.get(), big);
  EXPECT_EQ(line().BytesTaken(), big.size());
}

TEST_P(EveryLine, CarrierLossIsSeenWithinASecondAndEndsTheLine) {
  rig_.HangUp();
  std::optional<std::chrono::milliseconds> seen = testing::TimeUntilCarrierLost(line());
  ASSERT_TRUE(seen.has_value()) << "carrier loss not seen within 3 s";
  EXPECT_LT(*seen, 1s);
  EXPECT_EQ(line().WaitDescriptor(), -1);

  Clock::time_point start = Clock::now();
  line().Send(testing::Pattern(1 << 20));
  EXPECT_LT(Clock::now() - start, 100ms) << "a send on a dead line must return at once";
  EXPECT_TRUE(line().CarrierLost());
}

TEST_P(EveryLine, ASendToACallerWhoStopsReadingNeverWaitsAndEndsWhenTheCallerGoes) {
  Clock::time_point start = Clock::now();
  line().Send(testing::Pattern(8 << 20));
  EXPECT_LT(Clock::now() - start, 1s) << "a send never waits for the caller";
  // The far end never reads: however long the door goes on sending, the rest waits.
  ASSERT_GT(line().Unsent(), 0u);
  EXPECT_FALSE(testing::SendWhole(line(), "", 300ms));
  EXPECT_GT(line().Unsent(), 0u);
  ASSERT_GE(line().OutputWaitDescriptor(), 0);

  rig_.HangUp();
  // The output turns ready with the hang-up, and the next try finds the line gone.
  pollfd watched{line().OutputWaitDescriptor(), POLLOUT, 0};
  EXPECT_EQ(poll(&watched, 1, 1000), 1);
  line().ContinueSending();
  std::optional<std::chrono::milliseconds> seen = testing::TimeUntilCarrierLost(line());
  ASSERT_TRUE(seen.has_value());
  EXPECT_LT(*seen, 1s);
  EXPECT_EQ(line().Unsent(), 0u) << "what the caller never took is dropped with the line";
  EXPECT_EQ(line().OutputWaitDescriptor(), -1);
}

TEST_P(EveryLine, PurgeDiscardsWhatHasArrived) {
  testing::WriteAll(rig_.far_write, "typed ahead");
  pollfd watched{line().WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&watched, 1, 3000), 1);
  std::this_thread::sleep_for(50ms);  // the whole text in, not just its first byte
  line().PurgeInput();
  EXPECT_FALSE(line().CharsWaiting());

  testing::WriteAll(rig_.far_write, "y");
  EXPECT_EQ(testing::ReadKeys(line(), 1), "y");
}

TEST_P(EveryLine, ClosingEndsTheLineAndTwiceIsHarmless) {
  testing::WriteAll(rig_.far_write, "late");
  line().Close();
  line().Close();
  EXPECT_EQ(line().WaitDescriptor(), -1);
  EXPECT_FALSE(line().CharsWaiting());
  line().Send("nothing");
}

std::string RigName(const ::testing::TestParamInfo<RigCase>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, EveryLine, ::testing::ValuesIn(kRigs), RigName);

}  // namespace
}  // namespace hgp::serial
