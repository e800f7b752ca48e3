// A serial port, driven here through a pseudo-terminal pair: raw 8N1 while open, the
// speed and flow control asked for, the port's own settings back after close.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>

#include "support/serial/line_rig.hpp"

namespace hgp::serial {
namespace {

// These tests open a serial line by path on the slave side of a pseudo-terminal pair and check the
// terminal's settings before, during and after. SetUp makes the pair, gives it settings unlike
// those a raw line needs, and keeps a snapshot in original_. The fixture holds slave_ open
// throughout, so Now() can read the settings even when the line is gone. Bytes written to or read
// from master_ play the far end of the cable. The last test needs no pair, since its devices must
// fail to open.
class SerialLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
    // A port as some other program left it: 2400 baud, 7E1, cooked, no flow control.
    termios port{};
    ASSERT_EQ(tcgetattr(slave_, &port), 0);
    // CSIZE is cleared first because the size is a multi-bit field: or-ing CS7 into CS8 would
    // leave CS8.
    port.c_cflag = (port.c_cflag & ~static_cast<tcflag_t>(CSIZE | CRTSCTS)) | CS7 | PARENB;
    cfsetispeed(&port, B2400);
    cfsetospeed(&port, B2400);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &port), 0);
    // Read back instead of copied from port: tcsetattr succeeds if even one change took, and a
    // pseudo-terminal may not keep the 7E1 asked for.
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // Settings belong to the terminal, not to a descriptor, so slave_ shows what the line set
  // through its own.
  termios Now() {
    termios settings{};
    EXPECT_EQ(tcgetattr(slave_, &settings), 0);
    return settings;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  termios original_{};
};

TEST_F(SerialLine, IsRaw8N1WhileOpenAndAsItWasAfterClose) {
  std::unique_ptr<LineDriver> line = OpenSerialLine(path_, LineOptions{0, false});
  termios open_settings = Now();
  EXPECT_EQ(open_settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(open_settings.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_TRUE(open_settings.c_cflag & CLOCAL);
  EXPECT_FALSE(open_settings.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(open_settings.c_oflag & OPOST);
  EXPECT_FALSE(open_settings.c_iflag & (ICRNL | IXON | ISTRIP));
  EXPECT_EQ(cfgetospeed(&open_settings), static_cast<speed_t>(B2400)) << "speed 0 keeps the port's";

  // Bytes that cooked input would alter: ICRNL turns \r into \n, ICANON takes \x7f as erase,
  // ISTRIP cuts \xff to \x7f.
  testing::WriteAll(master_, "\r\n\x7f\xff");
  EXPECT_EQ(testing::ReadKeys(*line, 4), "\r\n\x7f\xff");
  line->SetDtr(false);  // a pseudo-terminal has no DTR: harmless
  line->SetDtr(true);
  // With output processing on, \n would reach the master as \r\n.
  line->Send("\n\xff");
  EXPECT_EQ(testing::ReadBytes(master_, 2), "\n\xff");

  line->Close();
  termios after = Now();
  EXPECT_EQ(after.c_cflag, original_.c_cflag);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(after.c_iflag, original_.c_iflag);
  EXPECT_EQ(after.c_oflag, original_.c_oflag);
  EXPECT_EQ(std::memcmp(after.c_cc, original_.c_cc, sizeof after.c_cc), 0);
}

TEST_F(SerialLine, ALineThatGoesWithoutClosePutsThePortBackAndClosesIt) {
  // The iterator's own descriptor is counted in both calls, so it cancels out.
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = open_descriptors();
  std::unique_ptr<LineDriver> line = OpenSerialLine(path_, LineOptions{0, false});
  ASSERT_FALSE(Now().c_lflag & ICANON);
  line.reset();
  const termios after = Now();
  EXPECT_EQ(after.c_cflag, original_.c_cflag);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(open_descriptors(), before) << "the port's descriptor is closed";
}

TEST_F(SerialLine, TakesTheSpeedAndFlowControlAskedFor) {
  const struct {
    int32_t speed;
    bool rts_cts;
    speed_t expected;
  } cases[] = {
      {9600, true, B9600},
      {115200, false, B115200},
      {38400, true, B38400},
      {33600, false, B2400},  // a modem's connect rate, no port rate: the port keeps its own
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.speed);
    std::unique_ptr<LineDriver> line = OpenSerialLine(path_, LineOptions{row.speed, row.rts_cts});
    termios settings = Now();
    EXPECT_EQ(cfgetospeed(&settings), row.expected);
    EXPECT_EQ(cfgetispeed(&settings), row.expected);
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, row.rts_cts);
    line->Close();
    // c_cflag also holds the speed on Linux. The 33600 row relies on this restore: it expects 2400
    // right after a row that set 38400.
    EXPECT_EQ(Now().c_cflag, original_.c_cflag);
  }
}

TEST(SerialLineErrors, WhatIsNoSerialPortIsAClearOpenError) {
  const struct {
    const char* device;
    const char* reason;
  } cases[] = {
      {"/nonexistent/ttyS9", "No such file"},
      {"/dev/null", "not a serial port"},
  };
  for (const auto& row : cases) {
    try {
      OpenSerialLine(row.device, LineOptions{});
      // Reached only if nothing was thrown.
      ADD_FAILURE() << row.device << " opened";
    } catch (const LineOpenError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr(row.device));
      EXPECT_THAT(error.what(), ::testing::HasSubstr(row.reason));
    }
  }
}

}  // namespace
}  // namespace hgp::serial
