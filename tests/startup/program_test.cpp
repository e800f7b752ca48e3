// The real haggleport program as a board runs it: no terminal, a clean environment,
// the caller on a socket it inherits. Every run has a deadline, so nothing hangs.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_directory.hpp"

namespace hgp::startup {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempDirectory;

std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return bytes;
}

// One run of the program; `keep` is a descriptor the child inherits as it is.
class Door {
 public:
  explicit Door(std::vector<std::string> arguments, int keep = -1) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      if (keep >= 0) fcntl(keep, F_SETFD, 0);
      arguments.insert(arguments.begin(), HGP_PROGRAM);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      char path[] = "PATH=/usr/bin:/bin";
      char* environment[] = {path, nullptr};
      execve(HGP_PROGRAM, argv.data(), environment);
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Door() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  pid_t pid() const { return pid_; }

  // The exit status, or nothing (and the program killed) when it runs past `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        stdout_ = Drain(out_);
        stderr_ = Drain(err_);
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }
  const std::string& out() const { return stdout_; }
  const std::string& err() const { return stderr_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::optional<int> status_;
  std::string stdout_, stderr_;
};

constexpr std::chrono::seconds kLimit{10};

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A DOOR.SYS of 36 lines for Jane Doe on COM1:.
std::string DoorSys() {
  std::vector<std::string> lines(36, "");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[9] = "Jane Doe";
  lines[14] = "100";
  lines[18] = "60";
  lines[19] = "GR";
  lines[35] = "Jane";
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(Program, AMissingOrUnrecognisedDropFileGetsTheErrorScreenOnStderr) {
  TempDirectory temp;
  std::filesystem::create_directory(temp.path() / "door.sys");
  const std::vector<std::string> drop_files = {"/nowhere/CALLINFO.BBS",
                                               (temp.path() / "door.sys").string()};
  for (const std::string& drop_file : drop_files) {
    Door door({"--console=none", drop_file});
    ASSERT_EQ(door.Wait(kLimit), 0) << drop_file;
    EXPECT_EQ(door.out(), "") << drop_file;
    EXPECT_THAT(door.err(), HasSubstr("\nERROR - File Not Found: " + UpperCase(drop_file) +
                                      " or BBS type not recognized.\n"));
    EXPECT_THAT(door.err(), Not(HasSubstr("\x1b"))) << "plain text when stderr is no terminal";
  }
}

TEST(Program, AHomeThatCannotBeEnteredIsOneLineOnStderr) {
  Door door({"--console=none", "--home=/does/not/exist", "DOOR.SYS"});
  ASSERT_EQ(door.Wait(kLimit), 0);
  EXPECT_EQ(door.out(), "");
  EXPECT_EQ(LineCount(door.err()), 1u) << door.err();
  EXPECT_THAT(door.err(), HasSubstr("/does/not/exist"));
  EXPECT_THAT(door.err(), HasSubstr("--home"));
}

TEST(Program, ALineThatCannotBeOpenedIsOneLineNamingItAndItsOption) {
  TempDirectory home;
  home.Write("DOOR.SYS", DoorSys());
  close(99);  // the handle is closed in the child too
  Door door({"--console=none", "--line=socket:99", "--home=" + home.str(), "DOOR.SYS"});
  ASSERT_EQ(door.Wait(kLimit), 0);
  EXPECT_EQ(door.out(), "");
  EXPECT_EQ(LineCount(door.err()), 1u) << door.err();
  EXPECT_THAT(door.err(), HasSubstr("socket:99"));
  EXPECT_THAT(door.err(), HasSubstr("--line"));
}

TEST(Program, PreviewInCellsGivesEveryCellAndTheCursor) {
  TempDirectory temp;
  // Bright red A B, then a grey C on blue on the next row; the last line gets CR LF.
  temp.Write("TINY.ANS", "\x1b[1;31mAB\r\n\x1b[0;44mC");
  Door door({"--preview", (temp.path() / "TINY.ANS").string(), "--preview-format=cells"});
  ASSERT_EQ(door.Wait(kLimit), 0);
  EXPECT_EQ(door.err(), "");
  std::vector<std::string> lines;
  std::istringstream out(door.out());
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 26u);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(lines[row].size(), 320u) << "row " << row + 1;
  EXPECT_EQ(lines[0].substr(0, 12), "410C420C2007");  // A, B bright red; then blank grey
  EXPECT_EQ(lines[1].substr(0, 8), "43172007") << "C grey on blue";
  EXPECT_EQ(lines[24].substr(0, 4), "2007");
  EXPECT_EQ(lines[25], "cursor 3 1 attribute 17");
}

// A home as a sysop sets it up: the configuration and the door's own screens.
class SocketCall : public ::testing::Test {
 protected:
  SocketCall() {
    home_.Write("HGP-CONF.CFG", UpperCase(home_.str()) + "\r\nJOHN SMITH\r\n\r\n");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(HGP_SOURCE_DIR) + "/screens")) {
      if (entry.path().extension() == ".ANS") {
        std::filesystem::copy_file(entry.path(), home_.path() / entry.path().filename());
      }
    }
    home_.Write("DOOR.SYS", DoorSys());
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      throw std::runtime_error("sp");
    caller_ = pair[0];
    door_.emplace(std::vector<std::string>{"--line=socket:" + std::to_string(pair[1]),
                                           "--console=none", "--home=" + home_.str(), "DOOR.SYS"},
                  pair[1]);
    close(pair[1]);
  }
  ~SocketCall() override {
    if (caller_ >= 0) close(caller_);
  }

  // Reads what the door sends until `text` has come; false when it does not come in time.
  bool ReadUntil(std::string_view text) {
    const auto deadline = Clock::now() + kLimit;
    while (received_.find(text, seen_) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd watched{caller_, POLLIN, 0};
      if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(caller_, buffer, sizeof buffer);
      if (got <= 0) return false;
      received_.append(buffer, static_cast<size_t>(got));
    }
    seen_ = received_.find(text, seen_) + text.size();
    return true;
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(write(caller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The time from `now` until the door has ended, and its status.
  std::pair<std::optional<int>, double> EndsAfter(Clock::time_point since) {
    const std::optional<int> status = door_->Wait(kLimit);
    const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
    ::testing::Test::RecordProperty("seconds_to_end", std::to_string(seconds));
    return {status, seconds};
  }

  static constexpr std::string_view kMenuDrawn = "\x1b[8;37H1.41.";
  TempDirectory home_;
  int caller_ = -1;
  std::optional<Door> door_;
  std::string received_;
  size_t seen_ = 0;
};

TEST_F(SocketCall, ACallerReachesTheMenuAndLeavesWithQ) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received_;  // the start-up screen
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received_;
  Type("q");
  ASSERT_TRUE(ReadUntil("Enter: ")) << received_;  // the exit screen
  Type("\r");
  ASSERT_TRUE(ReadUntil("Please Wait While The BBS Reloads")) << received_;
  EXPECT_EQ(door_->Wait(kLimit), 0);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Jane Doe\r\n1\r\n");
  EXPECT_EQ(door_->out(), "");
}

TEST_F(SocketCall, TheBoardStoppingTheDoorAtTheMenuEndsItAtOnce) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received_;
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received_;
  const auto asked = Clock::now();
  ASSERT_EQ(kill(door_->pid(), SIGTERM), 0);
  const auto [status, seconds] = EndsAfter(asked);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.0);
}

TEST_F(SocketCall, ACallerWhoHangsUpAtAPromptFreesTheNode) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received_;
  const auto hung_up = Clock::now();
  close(caller_);
  caller_ = -1;
  const auto [status, seconds] = EndsAfter(hung_up);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.5) << "the kit's one-second notice, and no more";
}

TEST_F(SocketCall, ACallerWhoHangsUpAtTheMenuFreesTheNode) {
  ASSERT_TRUE(ReadUntil("Enter: ")) << received_;
  Type("\r");
  ASSERT_TRUE(ReadUntil(kMenuDrawn)) << received_;
  const auto hung_up = Clock::now();
  close(caller_);
  caller_ = -1;
  const auto [status, seconds] = EndsAfter(hung_up);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 1.5) << "the kit's one-second notice, and no more";
}

}  // namespace
}  // namespace hgp::startup
