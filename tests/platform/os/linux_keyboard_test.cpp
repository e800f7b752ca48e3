/*
 * Checks how bytes read from a descriptor reach the door as keys, in text form and as signed BIOS
 * numbers. Each test builds a keyboard on the read end of a pipe, writes raw bytes with Type and
 * advances now_ when an escape has to time out.
 */
#include "platform/os/linux_keyboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace hgp::platform {
namespace {

// A keyboard on a pipe, with a clock the test moves.
class LinuxKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0); }
  void TearDown() override {
    // -1 marks an end that was never opened or that a test has already closed, so no descriptor is
    // closed twice.
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int pipe_[2] = {-1, -1};
  int64_t now_ = 1000;
};

TEST_F(LinuxKeyboardTest, KeysAsTheKitReadsThem) {
  LinuxKeyboard keyboard(pipe_[0], [this] { return now_; });
  EXPECT_FALSE(keyboard.KeyWaiting());
  Type("a\x1bOP\x1b[D");
  EXPECT_EQ(keyboard.ReadKeyText(), "a");
  EXPECT_EQ(keyboard.ReadKeyText(), std::string("\0;", 2));  // NUL and 59
  // A key without a character comes back as its negated scan code, here 75 for left. Zero means
  // that no key is waiting.
  EXPECT_EQ(keyboard.BiosReadKey(), -75);
  EXPECT_EQ(keyboard.BiosReadKey(), 0);
  EXPECT_EQ(keyboard.WaitDescriptor(), pipe_[0]);
}

TEST_F(LinuxKeyboardTest, AltHeldWhileAnAltKeyWaitsAtTheHead) {
  LinuxKeyboard keyboard(pipe_[0], [this] { return now_; });
  Type("\x1bx");
  EXPECT_TRUE(keyboard.AltHeld());
  EXPECT_EQ(keyboard.BiosReadKey(), -45);
  EXPECT_FALSE(keyboard.AltHeld());
  Type("q\x1bh");  // an Alt key behind another key is not held yet
  EXPECT_FALSE(keyboard.AltHeld());
  EXPECT_EQ(keyboard.BiosReadKey(), 'q');
  EXPECT_TRUE(keyboard.AltHeld());
}

TEST_F(LinuxKeyboardTest, LoneEscapeComesOnceItsTimeIsUp) {
  LinuxKeyboard keyboard(pipe_[0], [this] { return now_; });
  Type("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += 49;
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += 1;
  EXPECT_EQ(keyboard.BiosReadKey(), 27);
}

TEST_F(LinuxKeyboardTest, HungUpTerminalStopsWakingTheDoor) {
  LinuxKeyboard keyboard(pipe_[0], [this] { return now_; });
  Type("z");
  close(pipe_[1]);
  pipe_[1] = -1;
  // What was written before the close can still be read. Only after that does the read meet the
  // end of the input, and the descriptor is withdrawn, since waiting on a hung-up pipe returns at
  // once every time.
  EXPECT_EQ(keyboard.BiosReadKey(), 'z');
  EXPECT_EQ(keyboard.Take(), std::nullopt);
  EXPECT_EQ(keyboard.WaitDescriptor(), -1);
}

}  // namespace
}  // namespace hgp::platform
