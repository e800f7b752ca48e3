// The driver the kit sends through gathers what the door prints: it reaches the line
// when the kit flushes, when the driver closes or goes, and when a crash ends the door,
// in the order printed and never ahead of bytes the line still holds back.
#include "serial/serial_driver.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/os/signals.hpp"
#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::LineRig;

// A driver whose port 1 is the rig's line.
std::unique_ptr<SerialDriver> DriverOn(LineRig& rig) {
  auto driver =
      std::make_unique<SerialDriver>([&rig](const LineOptions&) { return std::move(rig.line); });
  int status = 0;
  driver->SerialOpen(1, status, 8, 0, 0, 2, false);
  return driver;
}

struct RigCase {
  const char* name;
  LineRig (*make)();
  std::string printed;
  std::string on_the_line;  // as the line carries it
};

void PrintTo(const RigCase& c, std::ostream* os) {
  *os << c.name;
}

class GatheringDriver : public ::testing::TestWithParam<RigCase> {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // the crash below is on purpose
  }
};

TEST_P(GatheringDriver, SendsWhatIsGatheredWhenFlushedClosedOrGone) {
  const RigCase& c = GetParam();
  LineRig rig = c.make();
  std::unique_ptr<SerialDriver> driver = DriverOn(rig);
  driver->SerialSendString(c.printed);
  driver->SerialSendString("|");
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read, 100ms), "") << "held until the kit flushes";
  EXPECT_EQ(driver->SerialGathered(), c.printed.size() + 1);
  driver->SerialFlush();
  EXPECT_EQ(driver->SerialGathered(), 0u);
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read), c.on_the_line + "|");

  driver->SerialSendString("closing");
  driver->SerialClose();
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read), "closing");

  // An exception that unwinds past the kit takes the driver with it, not the output.
  LineRig again = c.make();
  driver = DriverOn(again);
  driver->SerialSendString("unwound");
  driver.reset();
  EXPECT_EQ(testing::ReadUntilQuiet(again.far_read), "unwound");
}

TEST_P(GatheringDriver, ACrashStillSendsWhatWasGathered) {
  const RigCase& c = GetParam();
  LineRig rig = c.make();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::InstallSignalHandlers();
    std::unique_ptr<SerialDriver> driver = DriverOn(rig);
    driver->SerialSendString(c.printed);
    driver->SerialSendString("|last words");
    raise(SIGSEGV);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read), c.on_the_line + "|last words");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GatheringDriver,
    ::testing::Values(RigCase{"Socket", testing::SocketOverSocketPair, "price \xff, \x1b[1;37m",
                              "price \xff, \x1b[1;37m"},
                      RigCase{"Telnet", testing::TelnetOverSocketPair, "price \xff, \x1b[1;37m",
                              "price \xff\xff, \x1b[1;37m"},
                      RigCase{"Pipes", testing::StdioOverPipes, "ab\r\n", "ab\r\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(GatheringDriverCrash, SendsNothingAheadOfWhatTheLineStillHeldBack) {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  LineRig rig = testing::SocketOverSocketPair();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::InstallSignalHandlers();
    std::unique_ptr<SerialDriver> driver = DriverOn(rig);
    // The caller reads nothing: the socket fills and the line keeps the rest. Then the
    // caller takes some, so the socket has room again, but the door has not yet looked.
    while (driver->SerialUnsent() == 0) driver->SerialSendString(testing::Pattern(64 * 1024));
    testing::ReadUntilQuiet(rig.far_read, 50ms);
    driver->SerialSendString("#");
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_EQ(testing::ReadUntilQuiet(rig.far_read).find('#'), std::string::npos)
      << "sent ahead of the bytes held back";
}

}  // namespace
}  // namespace hgp::serial
