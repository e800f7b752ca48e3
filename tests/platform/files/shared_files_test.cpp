// The two ways the door changes a file other nodes share, on both host file systems:
// a file created whole under a name nobody has (or the name found taken), and a line
// appended in one piece. Whatever fails, nothing half-made is left behind.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.hpp"
#include "platform/files/linux_file_system.hpp"
#include "support/platform/child_process.hpp"
#include "support/platform/memory_file_system.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::platform {
namespace {

using testing::HostKind;
using testing::TestHost;

constexpr ReadLimit kAnyLength{1 << 20, ReadLimit::Beyond::kRefused};
// The longest an append may wait for its turn at the file. With eight processes appending at once,
// each single line has to get through within this time.
constexpr std::chrono::seconds kLockWait{5};
// These are 44 bytes, more than the 10 left on the disk in the "a disk that fills" case, so the
// write there cannot complete.
const std::string kAdvert = "05-17-2024\r\n3\r\nJANE\r\n001\r\nSofa\r\n$25\r\nBlue.\r\n";

// Every test starts with two names in use, one by a file with a lower-case extension and one by a
// directory, so a taken name can be tried in both forms.
class SharedFilesOnHost : public ::testing::TestWithParam<HostKind> {
 protected:
  SharedFilesOnHost() : host_(GetParam()) {
    host_.AddFile("home/ADDS/_001_001.add", "taken\r\n");
    host_.AddDirectory("home/ADDS/_001_002.ADD");
  }
  Files MakeFiles() { return Files(host_.file_system(), {}, host_.HostPathOf("home")); }
  // The names in ADDS, to see that no temporary file is left.
  std::vector<std::string> AddsNames() {
    // Asks the host directly and sorts, since the order of a directory listing is not fixed. Tests
    // compare the full list, so a stray temporary under whatever name makes them fail.
    std::vector<std::string> names;
    EXPECT_EQ(host_.file_system().ListDirectory(host_.HostPathOf("home/ADDS"), names), 0);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The error number `operation` fails with, found where permissions bind; 0 when none.
  int FailureNumber(const std::function<void(Files&)>& operation) {
    // Root passes over permission bits, so a read-only directory would not stop it. Files is made
    // inside the callback to work under the ordinary user's rights, and the exception becomes a
    // number there, so only an int has to come back out. Only DoorError is turned into a number.
    return host_.RunAsOrdinaryUser([&] {
      Files files = MakeFiles();
      try {
        operation(files);
      } catch (const DoorError& error) {
        return error.number();
      }
      return 0;
    });
  }

  TestHost host_;
};

INSTANTIATE_TEST_SUITE_P(Hosts, SharedFilesOnHost,
                         ::testing::Values(HostKind::kLinux, HostKind::kMemory),
                         testing::HostKindName);

TEST_P(SharedFilesOnHost, AFileIsCreatedWholeUnderAFreeName) {
  Files files = MakeFiles();
  // The door's path uses a backslash and is relative to home; the file must turn up in the host's
  // ADDS directory.
  EXPECT_EQ(files.CreateWhole("ADDS\\_001_003.ADD", kAdvert), Creation::kCreated);
  EXPECT_EQ(host_.Contents("home/ADDS/_001_003.ADD"), kAdvert);
  EXPECT_EQ(AddsNames(),
            (std::vector<std::string>{"_001_001.add", "_001_002.ADD", "_001_003.ADD"}));
}

// Linux tells _001_001.add from _001_001.ADD, so creating the second exclusively would succeed
// there. The answer kTaken therefore depends on a search that ignores case, for the directory part
// ("adds") as well as for the name.
TEST_P(SharedFilesOnHost, ANameAlreadyThereInAnyCaseOrAsADirectoryIsTaken) {
  Files files = MakeFiles();
  EXPECT_EQ(files.CreateWhole("ADDS\\_001_001.ADD", kAdvert), Creation::kTaken);
  EXPECT_EQ(files.CreateWhole("adds\\_001_002.add", kAdvert), Creation::kTaken);
  EXPECT_EQ(host_.Contents("home/ADDS/_001_001.add"), "taken\r\n") << "never replaced";
  EXPECT_EQ(AddsNames(), (std::vector<std::string>{"_001_001.add", "_001_002.ADD"}));
}

TEST_P(SharedFilesOnHost, ACreationThatCannotBeMadeLeavesNothing) {
  if (!host_.OrdinaryUserCanReachTree()) GTEST_SKIP() << "no ordinary user can reach the tree";
  // MESSAGES was never made, so this fails on the path, before permissions matter.
  EXPECT_EQ(FailureNumber([](Files& f) { f.CreateWhole("MESSAGES\\0011.MSG", "x"); }),
            kPathNotFound);
  // A read-only directory refuses new entries but can still be listed, so the names can be checked
  // afterwards.
  host_.MakeReadOnly("home/ADDS");
  EXPECT_EQ(FailureNumber([](Files& f) { f.CreateWhole("ADDS\\_001_003.ADD", kAdvert); }),
            kPermissionDenied);
  EXPECT_EQ(AddsNames(), (std::vector<std::string>{"_001_001.add", "_001_002.ADD"}));
}

TEST_P(SharedFilesOnHost, ALineIsAppendedToTheEndAndAMissingFileMade) {
  Files files = MakeFiles();
  ASSERT_TRUE(files.AppendLine(
      "!BADPASS.LOG", "Jane Doe 14:00:00 05-17-2024 User Attempted To Delete Advert.", kLockWait));
  // The other spelling must find the file the first call made; otherwise Linux would end up with
  // two logs of one line each. AppendLine adds the CR LF itself, so callers pass the bare line.
  ASSERT_TRUE(files.AppendLine(
      "!badpass.log", "John Roe 14:00:05 05-17-2024 User Attempted To Delete Advert.", kLockWait));
  EXPECT_EQ(host_.Contents("home/!BADPASS.LOG"),
            "Jane Doe 14:00:00 05-17-2024 User Attempted To Delete Advert.\r\n"
            "John Roe 14:00:05 05-17-2024 User Attempted To Delete Advert.\r\n");
}

TEST_P(SharedFilesOnHost, AnAppendThatCannotBeMadeIsItsErrorNumber) {
  if (!host_.OrdinaryUserCanReachTree()) GTEST_SKIP() << "no ordinary user can reach the tree";
  host_.AddFile("home/LOCKED.LOG", "old\r\n");
  host_.MakeReadOnly("home/LOCKED.LOG");
  // The answer is dropped because these failures arrive as a DoorError, not as the returned bool.
  EXPECT_EQ(FailureNumber([](Files& f) { (void)f.AppendLine("LOCKED.LOG", "x", kLockWait); }),
            kPermissionDenied);
  EXPECT_EQ(
      FailureNumber([](Files& f) { (void)f.AppendLine("NOWHERE\\!BADPASS.LOG", "x", kLockWait); }),
      kPathNotFound);
  EXPECT_EQ(host_.Contents("home/LOCKED.LOG"), "old\r\n");
}

// ---- Failures only the fake can stage ----

struct FailureCase {
  const char* what;
  uint64_t free_space;  // room left on the disk
  // When empty, nothing is injected and the two fields after it are not used; the failure then
  // comes from free_space alone.
  std::string inject_path;
  testing::FileOperation inject;
  // The errno the fake gives back for the injected operation; the field below is the door's number
  // it must turn into.
  int error;
  int number;
};

TEST(SharedFilesOnMemory, AFailedCreationLeavesNeitherFileAndIsItsErrorNumber) {
  using testing::FileOperation;
  // Together the rows break each step of a creation: making the temporary in the directory,
  // writing it, syncing it, and linking it to its final name. A quota reached and a full disk must
  // both come out as kDiskFull.
  const FailureCase cases[] = {
      {"a disk that fills", 10, "", FileOperation::kWrite, 0, kDiskFull},
      {"a quota reached at the temporary", 1 << 20, "/home/ADDS", FileOperation::kCreateTemporary,
       EDQUOT, kDiskFull},
      {"a sync that fails", 1 << 20, "/home/ADDS/.tmp-1", FileOperation::kSync, EIO,
       kDeviceIoError},
      {"a link refused", 1 << 20, "/home/ADDS/_001_005.ADD", FileOperation::kLink, EACCES,
       kPermissionDenied},
  };
  for (const FailureCase& c : cases) {
    // A new host for each case keeps injected errors from reaching the next one, and makes the
    // first temporary .tmp-1 again, the path the sync case relies on.
    testing::MemoryFileSystem host;
    host.AddDirectory("/home/ADDS");
    host.SetFreeSpace(c.free_space);
    if (!c.inject_path.empty()) host.InjectError(c.inject_path, c.inject, c.error);
    Files files(host, {}, "/home");
    try {
      files.CreateWhole("ADDS\\_001_005.ADD", kAdvert);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const DoorError& error) {
      EXPECT_EQ(error.number(), c.number) << c.what;
      // The message must name the file the caller asked for, even when the step that failed was
      // working on the temporary.
      EXPECT_THAT(error.what(), ::testing::HasSubstr("_001_005.ADD")) << c.what;
    }
    // Lists what exists on the whole host: just the directories, so neither the temporary nor the
    // final name has stayed.
    EXPECT_EQ(host.Paths(), (std::vector<std::string>{"/", "/home", "/home/ADDS"})) << c.what;
  }
}

// A disk with room for part of the line: the part is taken back, so the line is absent
// rather than torn, and the next line, once there is room, starts a line of its own.
TEST(SharedFilesOnMemory, ALineThatDoesNotFitIsError61AndLeavesNothingOfItself) {
  const std::string old = "Ann Lee 13:54:40 05-17-2024 User Attempted To Delete Advert.\r\n";
  // With 0 bytes nothing fits, with 6 the write stops after "Other ", and with 58 only the final
  // LF is missing, the tear that is easiest to overlook.
  for (const uint64_t room : {0, 6, 58}) {  // the line and its CR LF are 59 bytes
    SCOPED_TRACE(room);
    testing::MemoryFileSystem host;
    host.AddFile("/home/!BADPASS.LOG", old);
    host.SetFreeSpace(room);
    Files files(host, {}, "/home");
    try {
      (void)files.AppendLine(
          "!BADPASS.LOG", "Other 13:54:41 05-17-2024 User Attempted To Delete Advert.", kLockWait);
      ADD_FAILURE() << "no failure";
    } catch (const DoorError& error) {
      EXPECT_EQ(error.number(), kDiskFull);
    }
    EXPECT_EQ(host.Contents("/home/!BADPASS.LOG"), old);
    // The same Files object carries on, so the failed append must not leave it unusable. Had part
    // of the line stayed, the new one would be glued to it and the comparison below would fail.
    host.SetFreeSpace(1 << 20);
    ASSERT_TRUE(files.AppendLine(
        "!BADPASS.LOG", "Other 13:55:02 05-17-2024 User Attempted To Delete Advert.", kLockWait));
    EXPECT_EQ(host.Contents("/home/!BADPASS.LOG"),
              old + "Other 13:55:02 05-17-2024 User Attempted To Delete Advert.\r\n");
  }
}

// ---- Nodes at the same moment, on the real file system ----

TEST(SharedFilesOnLinux, OfNodesCreatingOneNameAtOnceExactlyOneGetsIt) {
  TestHost host(HostKind::kLinux);
  host.AddDirectory("ADDS");
  constexpr int kNodes = 8;
  constexpr int kRounds = 20;
  // The nodes are separate processes, each with its own file system object, so nothing but the
  // directory itself can settle who gets a name.
  const std::vector<int> answers = testing::RunInChildrenAtOnce(kNodes, [&](int node) {
    LinuxFileSystem linux_host;
    Files files(linux_host, {}, host.root());
    int created = 0;
    for (int round = 1; round <= kRounds; ++round) {
      // A node number has one digit, so the contents are 4008 bytes whoever wins: 8 for "node 0"
      // with its CR LF and 4000 of filler. Ten nodes is the most this allows before the size check
      // below stops holding.
      const std::string contents = "node " + std::to_string(node) + "\r\n" + std::string(4000, 'x');
      // Counting from 101 to 120 keeps the number at three digits.
      const std::string name = "ADDS\\_001_" + std::to_string(100 + round) + ".ADD";
      if (files.CreateWhole(name, contents) == Creation::kCreated) ++created;
    }
    return created;
  });
  int created = 0;
  for (int answer : answers) created += answer;
  // A sum below 20 means a name nobody was given; one above 20 means two nodes were both told they
  // had created the same file.
  EXPECT_EQ(created, kRounds) << "each name went to exactly one node";
  std::vector<std::string> names;
  ASSERT_EQ(host.file_system().ListDirectory(host.HostPathOf("ADDS"), names), 0);
  EXPECT_EQ(names.size(), static_cast<size_t>(kRounds)) << "no temporary left";
  for (const std::string& name : names) {
    const std::string contents = host.Contents("ADDS/" + name);
    EXPECT_EQ(contents.size(), 4000 + std::string("node 0\r\n").size()) << name << " is whole";
  }
}

TEST(SharedFilesOnLinux, LinesNodesAppendAtOnceStayWhole) {
  TestHost host(HostKind::kLinux);
  constexpr int kNodes = 8;
  constexpr int kLines = 200;
  testing::RunInChildrenAtOnce(kNodes, [&](int node) {
    LinuxFileSystem linux_host;
    Files files(linux_host, {}, host.root());
    for (int line = 0; line < kLines; ++line) {
      // A node that does not get its turn stops early; its lines are then absent from the log and
      // the count at the end falls short of 1600.
      if (!files.AppendLine("!BADPASS.LOG",
                            "node " + std::to_string(node) + " line " + std::to_string(line) + " " +
                                std::string(300, '-'),
                            kLockWait)) {
        return 1;
      }
    }
    return 0;
  });
  const std::string log = host.Contents("!BADPASS.LOG");
  // Node and line number make every line different, so a lost line shows as a smaller set.
  std::set<std::string> seen;
  size_t start = 0;
  // Each step moves start past the CR LF just found. After the last one, start equals the log's
  // size only if no unfinished text follows.
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    // The fixed run of 300 dashes exposes a mixture: a line cut short has fewer, and two run
    // together do not fit the pattern.
    EXPECT_THAT(line, ::testing::MatchesRegex("node [0-7] line [0-9]+ -{300}"));
    seen.insert(line);
  }
  EXPECT_EQ(start, log.size()) << "the log ends with a whole line";
  EXPECT_EQ(seen.size(), static_cast<size_t>(kNodes * kLines));
}

// Callers arrive one after another while another node holds the registry's lock: the
// one who came first gets it first, not the one who came last and tries most often.
TEST(SharedFilesOnLinux, TheLockGoesToTheNodeThatWaitedLongest) {
  TestHost host(HostKind::kLinux);
  host.AddFile("HGPUSERS.INF", "Ann\r\n1\r\n");
  const std::string path = host.HostPathOf("HGPUSERS.INF");
  const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // Each node writes its digit here while it holds the lock, so the order of bytes in the pipe is
  // the order in which the lock was given.
  int order[2];
  ASSERT_EQ(pipe(order), 0);
  std::vector<pid_t> nodes;
  const auto wait_for_lock = [&](char node) {
    const pid_t pid = fork();
    // The parent notes the child and returns to the test; what follows runs only in the child,
    // which never returns from this lambda.
    if (pid != 0) return nodes.push_back(pid);
    close(holder);  // the holder's lock is the parent's, not this node's
    LinuxFileSystem linux_host;
    Files files(linux_host, {}, host.root());
    FileWriter registry = files.OpenForAppending("HGPUSERS.INF");
    if (registry.LockExclusive(std::chrono::seconds(5))) (void)!write(order[1], &node, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ends the child without running the rest of the test a second time. The kernel closes its
    // descriptors, and with them the lock passes to the next node.
    _exit(0);
  };
  wait_for_lock('1');
  // The first has waited long enough to try only now and then; the second comes just
  // before the lock is let go.
  std::this_thread::sleep_for(std::chrono::milliseconds(690));
  wait_for_lock('2');
  // Gives the second node time to start and begin trying. The lock is let go about 705 ms after
  // the first node came and 15 ms after the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  // A flock lasts until every descriptor of the same opening is closed, forked copies included.
  // This close frees the lock only because each child has closed its own copy.
  close(holder);
  char first = 0, second = 0;
  EXPECT_EQ(read(order[0], &first, 1), 1);
  EXPECT_EQ(read(order[0], &second, 1), 1);
  for (pid_t pid : nodes) waitpid(pid, nullptr, 0);
  close(order[0]);
  close(order[1]);
  EXPECT_EQ(std::string() + first + second, "12");
}

}  // namespace
}  // namespace hgp::platform
