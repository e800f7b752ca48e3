// The real program when the door's files are not what they should be: a FIFO, a device
// or a file of a gigabyte in a file's place, and a registry another program keeps
// locked. Every run has a deadline, and the door's peak memory is read at its exit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::DoorProcess;
using testing::DoorStart;
using ::testing::HasSubstr;
using testing::TempDirectory;

// A call that reads no more than it should stays far below this (the sanitized door
// itself takes some tens of megabytes); reading one of the gigabyte files would not.
constexpr long kMemoryBoundKb = 256 * 1024;
constexpr uint64_t kGigabyteSize = uint64_t{1} << 30;

enum class Replacement { kFifo, kZeroDevice, kGigabyte };

struct FileCase {
  const char* name;
  const char* file;
  Replacement replacement;
  std::string head;  // what a gigabyte file begins with; zeros follow
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class DoorFiles : public ::testing::Test {
 protected:
  DoorFiles() {
    home_.Write("HGP-CONF.CFG", home_.str() + "\r\nJOHN SMITH\r\n");
    home_.Write("HGP-MENU.ANS", "<menu>\r\n");
    fs::create_directory(home_.path() / "MESSAGES");
    home_.Write("DOOR.SYS", testing::ReadFileBytes(fs::path(HGP_CORPUS_DIR) / "dropfiles" /
                                                   "enigma_generated_DOOR.SYS"));
  }

  // Puts `replacement` where the door looks for `file`.
  void Replace(const std::string& file, Replacement replacement, const std::string& head = "") {
    const fs::path path = home_.path() / file;
    fs::remove(path);
    switch (replacement) {
      case Replacement::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        break;
      case Replacement::kZeroDevice:
        fs::create_symlink("/dev/zero", path);
        break;
      case Replacement::kGigabyte:
        home_.Write(file, head);
        fs::resize_file(path, kGigabyteSize);  // sparse: no disk is used
        break;
    }
  }

  DoorStart Door() const {
    DoorStart start;
    start.program = HGP_PROGRAM;
    start.arguments = {"--home=" + home_.str(), "DOOR.SYS"};
    return start;
  }

  TempDirectory home_;
};

class UnreadableDoorFile : public DoorFiles, public ::testing::WithParamInterface<FileCase> {};

// Each is a file the door cannot read: the call ends on the fatal-error screen with 75,
// at once, and the door lets go after Enter.
TEST_P(UnreadableDoorFile, EndsTheCallWith75AtOnce) {
  const FileCase& c = GetParam();
  if (std::string_view(c.file) == "HGP-EXEC.ANS") home_.Write("HGP-EXEC.ANS", "<exec>\r\n");
  Replace(c.file, c.replacement, c.head);
  DoorProcess door = DoorProcess::Start(Door());
  if (std::string_view(c.file) == "HGP-MENU.ANS") {  // the mail scan comes before the menu
    ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ", 5s)) << door.received();
    door.Send("\r");
  }
  ASSERT_TRUE(door.ReadUntil("Error Code: 75\r\n", 5s)) << door.received();
  door.Send("\r");
  EXPECT_EQ(door.WaitForExit(5s), 0);
  EXPECT_LT(door.peak_memory_kb(), kMemoryBoundKb);
  EXPECT_THAT(door.received(), ::testing::Not(HasSubstr("<menu>")));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr("haggleport: fatal error 75 (path/file access error)"));
  EXPECT_THAT(door.ErrorOutput(), HasSubstr(std::string(c.file) + ": ")) << "names the file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableDoorFile,
    ::testing::Values(
        FileCase{"ConfigurationFifo", "HGP-CONF.CFG", Replacement::kFifo, ""},
        FileCase{"ConfigurationDevZero", "HGP-CONF.CFG", Replacement::kZeroDevice, ""},
        FileCase{"StartUpScreenFifo", "HGP-EXEC.ANS", Replacement::kFifo, ""},
        FileCase{"RegistryFifo", "HGPUSERS.INF", Replacement::kFifo, ""},
        FileCase{"RegistryDevZero", "HGPUSERS.INF", Replacement::kZeroDevice, ""},
        FileCase{"RegistryOfAGigabyte", "HGPUSERS.INF", Replacement::kGigabyte, "Ann\r\n1\r\n"},
        FileCase{"LockOutListFifo", "LOCK-OUT.LST", Replacement::kFifo, ""},
        FileCase{"LockOutListOfAGigabyte", "LOCK-OUT.LST", Replacement::kGigabyte, "Bob\r\n"},
        FileCase{"MenuScreenDevZero", "HGP-MENU.ANS", Replacement::kZeroDevice, ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A drop file and a configuration of a gigabyte whose first lines are good: the door
// reads those lines, never the rest, and the call goes on as usual.
TEST_F(DoorFiles, AGigabyteDropFileOrConfigurationIsReadOnlyAsFarAsItMatters) {
  Replace(
      "DOOR.SYS", Replacement::kGigabyte,
      testing::ReadFileBytes(fs::path(HGP_CORPUS_DIR) / "dropfiles" / "enigma_generated_DOOR.SYS"));
  Replace("HGP-CONF.CFG", Replacement::kGigabyte, home_.str() + "\r\nJOHN SMITH\r\n");
  DoorProcess door = DoorProcess::Start(Door());
  ASSERT_TRUE(door.ReadUntil("Press [ENTER] To Continue: ", 5s))
      << door.received() << door.ErrorOutput();
  door.Send("\r");
  ASSERT_TRUE(door.ReadUntil("1.41.", 5s)) << door.received() << door.ErrorOutput();
  door.Send("q");
  ASSERT_TRUE(door.ReadUntil("Please Wait While The BBS Reloads...", 5s)) << door.received();
  EXPECT_EQ(door.WaitForExit(5s), 0);
  RecordProperty("peak_memory_kb", std::to_string(door.peak_memory_kb()));
  EXPECT_LT(door.peak_memory_kb(), kMemoryBoundKb);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Corporal Clegg\r\n1\r\n");
}

// A drop file that is a FIFO or a device is no drop file: the sysop gets the drop-file
// error screen and what is wrong, and nothing waits.
TEST_F(DoorFiles, ADropFileThatIsAFifoOrADeviceGetsTheErrorScreen) {
  for (Replacement replacement : {Replacement::kFifo, Replacement::kZeroDevice}) {
    Replace("DOOR.SYS", replacement);
    DoorProcess door = DoorProcess::Start(Door());
    EXPECT_EQ(door.WaitForExit(5s), 0);
    EXPECT_THAT(door.ErrorOutput(), HasSubstr("or BBS type not recognized."));
    EXPECT_THAT(door.ErrorOutput(), HasSubstr("not a regular file"));
    EXPECT_EQ(door.received(), "") << "the caller sees nothing";
  }
}

// Another program holds the registry's lock and keeps it.
class LockedRegistry : public DoorFiles {
 protected:
  LockedRegistry() {
    home_.Write("HGPUSERS.INF", "Ann\r\n1\r\n");
    holder_ = open((home_.path() / "HGPUSERS.INF").c_str(), O_RDONLY | O_CLOEXEC);
    if (holder_ < 0 || flock(holder_, LOCK_EX) != 0) throw std::runtime_error("no lock");
  }
  ~LockedRegistry() override { close(holder_); }

  // Starts the door and lets it reach the registry: the kit's first clear, and a moment.
  DoorProcess StartWaiting() {
    DoorProcess door = DoorProcess::Start(Door());
    started_ = Clock::now();
    EXPECT_TRUE(door.ReadUntil("\x1b[2J", 5s)) << door.received();
    std::this_thread::sleep_for(500ms);
    return door;
  }
  double SecondsSinceStart() const {
    return std::chrono::duration<double>(Clock::now() - started_).count();
  }

  int holder_ = -1;
  Clock::time_point started_;
};

TEST_F(LockedRegistry, TheDoorWaitsTenSecondsThenEndsWith75) {
  DoorProcess door = StartWaiting();
  ASSERT_TRUE(door.ReadUntil("Error Code: 75\r\n", 15s)) << door.received();
  const double waited = SecondsSinceStart();
  RecordProperty("seconds_to_error", std::to_string(waited));
  EXPECT_GE(waited, 9.9);
  EXPECT_LT(waited, 12.0);
  door.Send("\r");
  EXPECT_EQ(door.WaitForExit(5s), 0);
  EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Ann\r\n1\r\n");
}

// Stopped or hung up while it waits, the door ends at once (a hang-up with the kit's
// one-second notice), not when the wait runs out.
TEST_F(LockedRegistry, AStopOrAHangUpEndsTheWaitAtOnce) {
  for (const auto& [signal_number, bound] : {std::pair{SIGTERM, 1.0}, std::pair{SIGHUP, 2.0}}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGHUP");
    DoorProcess door = StartWaiting();
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(door.pid(), signal_number), 0);
    EXPECT_EQ(door.WaitForExit(5s), 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    RecordProperty(signal_number == SIGTERM ? "sigterm_seconds" : "sighup_seconds",
                   std::to_string(seconds));
    EXPECT_LT(seconds, bound);
    EXPECT_THAT(door.received(), ::testing::Not(HasSubstr("Error Code")));
    EXPECT_EQ(home_.Read("HGPUSERS.INF"), "Ann\r\n1\r\n");
  }
}

}  // namespace
}  // namespace hgp::startup
