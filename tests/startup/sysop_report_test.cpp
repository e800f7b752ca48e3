// Where the real program's errors reach the sysop: the system log always, with the
// node's directory; the console when one is named; stderr when it is not the caller's
// line; and never the caller's own screen.
#include "startup/sysop_report.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempDirectory;

// What has come on `descriptor` until it has been quiet for `quiet`, or is closed.
std::string ReadUntilQuiet(int descriptor, std::chrono::milliseconds quiet = 300ms) {
  std::string bytes;
  for (;;) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return bytes;
    char buffer[4096];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return bytes;  // EIO once the far side of a pseudo-terminal is closed
    bytes.append(buffer, static_cast<size_t>(count));
  }
}

// A board's node directory holding the drop file, and the door's home beside it.
class SysopErrors : public ::testing::Test {
 protected:
  SysopErrors() {
    fs::create_directories(home());
    fs::create_directories(node());
    root_.Write("home/HGP-CONF.CFG", home() + "\r\nJOHN SMITH\r\n");
    root_.Write("home/HGP-MENU.ANS", "<menu>\r\n");
    WriteDropFile(52);
  }
  std::string home() const { return root_.str() + "/home"; }
  std::string node() const { return root_.str() + "/node1"; }
  std::string DropFilePath() const { return node() + "/DOOR.SYS"; }
  // The drop file as the door names it: upper-cased.
  std::string ShownDropFilePath() const {
    std::string shown = DropFilePath();
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return shown;
  }
  // The first `lines` lines of a real DOOR.SYS.
  void WriteDropFile(size_t lines) {
    root_.Write("node1/DOOR.SYS", testing::FirstLines(testing::CorpusDoorSys(), lines));
  }
  DoorStart Door(std::vector<std::string> options = {}) const {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.directory = node();
    start.arguments = std::move(options);
    start.arguments.push_back("--home=" + home());
    start.arguments.push_back(DropFilePath());
    return start;
  }
  // The log names the drop file as the sysop wrote it, not upper-cased.
  std::string TooShort() const {
    return "drop file " + DropFilePath() + ": ends after line 5; the minutes left are on line 19";
  }

  TempDirectory root_;
};

// A stand-in for the system log: a datagram socket where the door's /dev/log is.
class SystemLogStandIn {
 public:
  SystemLogStandIn() {
    dev_.Write("null", "");
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dev_.str() + "/log";
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("no socket for the log");
    }
  }
  ~SystemLogStandIn() { close(socket_); }
  std::string directory() const { return dev_.str(); }
  // Every message that has come, in order.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (;;) {
      pollfd ready{socket_, POLLIN, 0};
      if (poll(&ready, 1, 200) <= 0) return messages;
      char buffer[8192];
      const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
      if (count <= 0) return messages;
      messages.emplace_back(buffer, static_cast<size_t>(count));
    }
  }

 private:
  TempDirectory dev_;
  int socket_ = -1;
};

TEST_F(SysopErrors, EveryErrorReachesTheSystemLogNamingTheNode) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> options;
    std::string logged;  // after "haggleport[PID]: node NODE: "
  };
  const std::string home_path = home();
  const Case cases[] = {
      {"a drop file too short", [&] { WriteDropFile(5); }, {}, TooShort()},
      {"a line that cannot be opened",
       [&] {
         WriteDropFile(52);
         close(99);  // so the child has no handle 99 either
       },
       {"--line=socket:99"},
       "cannot open the caller's line socket:99 (--line or HGP_LINE): "},
      {"a fatal error after the start",
       [&] {
         WriteDropFile(52);
         ASSERT_EQ(mkfifo((home_path + "/HGPUSERS.INF").c_str(), 0666), 0);
       },
       {},
       "fatal error 75 (path/file access error) in the call of Corporal Clegg: " + home_path +
           "/HGPUSERS.INF: not a regular file (a FIFO, a device or a socket)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    SystemLogStandIn log;
    DoorStart start = Door(c.options);
    start.device_directory = log.directory();
    DoorProcess door = DoorProcess::Start(start);
    if (door.ReadUntil("Press Enter To Continue: ", 3s)) door.Send("\r");
    const std::optional<int> status = door.WaitForExit(5s);
    if (status == testing::kNoNamespace) GTEST_SKIP() << "no mount namespace to stand in /dev/log";
    EXPECT_EQ(status, 0);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u) << door.ErrorOutput();
    // user.err, the program's name and process, the node; then the reason.
    EXPECT_THAT(messages[0], ::testing::StartsWith("<11>"));
    EXPECT_THAT(messages[0], HasSubstr(" haggleport[" + std::to_string(door.pid()) + "]: node " +
                                       node() + ": " + c.logged));
  }
}

// A drop file the door cannot use: the screen and the reason, on stderr when stderr is
// not the caller's line.
TEST_F(SysopErrors, OnStderrTheErrorScreenIsFollowedByTheReason) {
  WriteDropFile(5);
  DoorProcess door = DoorProcess::Start(Door());
  EXPECT_EQ(door.WaitForExit(5s), 0);
  const std::string error = door.ErrorOutput();
  EXPECT_THAT(error, HasSubstr("ERROR - File Not Found: " + ShownDropFilePath() +
                               " or BBS type not recognized.\n"));
  EXPECT_THAT(error, HasSubstr("\nhaggleport: " + TooShort() + "\n"));
  EXPECT_LT(error.find("BBS type not recognized"), error.find(TooShort()));
  EXPECT_EQ(door.received(), "");
}

// With --console naming a terminal, the sysop reads everything there: the drop-file
// screen and its reason before the call, and a fatal error's reason once the console is
// given back after it. Nothing goes to stderr.
TEST_F(SysopErrors, ANamedConsoleGetsTheErrorsInsteadOfStderr) {
  int console = -1, console_device = -1;
  char name[256];
  ASSERT_EQ(openpty(&console, &console_device, name, nullptr, nullptr), 0);
  const std::string option = std::string("--console=") + name;

  WriteDropFile(5);
  {
    DoorProcess door = DoorProcess::Start(Door({option}));
    EXPECT_EQ(door.WaitForExit(5s), 0);
    const std::string shown = ReadUntilQuiet(console);
    EXPECT_THAT(shown, HasSubstr("\x1b[2J")) << "the terminal form of the screen";
    EXPECT_THAT(shown, HasSubstr("BBS type not recognized."));
    EXPECT_THAT(shown, HasSubstr("haggleport: " + TooShort()));
    EXPECT_EQ(door.ErrorOutput(), "");
  }

  WriteDropFile(52);
  ASSERT_EQ(mkfifo((home() + "/HGPUSERS.INF").c_str(), 0666), 0);
  {
    DoorProcess door = DoorProcess::Start(Door({option}));
    ASSERT_TRUE(door.ReadUntil("Press Enter To Continue: ", 5s)) << door.received();
    door.Send("\r");
    // The console is read while the door draws on it, or the door would wait for us.
    const std::string told =
        "haggleport: fatal error 75 (path/file access error) in the call "
        "of Corporal Clegg: " +
        home() + "/HGPUSERS.INF: not a regular file";
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (shown.find(told) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      shown += ReadUntilQuiet(console, 50ms);
    }
    EXPECT_EQ(door.WaitForExit(5s), 0);
    const size_t given_back = shown.rfind("\x1b[?1049l");
    ASSERT_NE(given_back, std::string::npos) << "the console was given back";
    EXPECT_THAT(shown.substr(given_back), HasSubstr(told));
    EXPECT_EQ(door.ErrorOutput(), "");
  }
  close(console);
  close(console_device);
}

// A socket board that sends the door's standard output and error to one log of its own:
// with the caller on the socket, that log is the sysop's, whatever the drop file says.
TEST_F(SysopErrors, StderrSharedWithStdoutIsTheSysopsWhenTheLineIsASocket) {
  int log[2], line[2];
  ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
  std::vector<std::string> words = {HGP_PROGRAM, "--console=none",
                                    "--line=socket:" + std::to_string(line[1]),
                                    "--home=" + root_.str() + "/gone", DropFilePath()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(log[1], STDOUT_FILENO) < 0 ||
        dup2(log[1], STDERR_FILENO) < 0 || fcntl(line[1], F_SETFD, 0) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(log[1]);
  close(line[1]);
  const std::string logged = ReadUntilQuiet(log[0], 5s);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_THAT(logged, HasSubstr("haggleport: the home directory " + root_.str() +
                                "/gone given by --home or HGP_HOME cannot be entered"));
  close(log[0]);
  close(line[0]);
}

// A board that runs the door on a pseudo-terminal: standard input, output and error are
// the caller's screen, so nothing the sysop must read goes there.
TEST_F(SysopErrors, NothingReachesACallerOnThePseudoTerminal) {
  int caller = -1, caller_device = -1;
  ASSERT_EQ(openpty(&caller, &caller_device, nullptr, nullptr, nullptr), 0);
  WriteDropFile(5);
  DoorStart start = Door();
  start.standard_streams = caller_device;
  DoorProcess door = DoorProcess::Start(start);
  close(caller_device);
  EXPECT_EQ(door.WaitForExit(5s), 0);
  EXPECT_EQ(ReadUntilQuiet(caller), "");
  close(caller);
}

}  // namespace
}  // namespace hgp::startup
