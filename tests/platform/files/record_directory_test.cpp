// A directory of records as the stores use it, on both host file systems where the fake
// can play it: what a listing gives and clears away, what a read finds in a record's
// place, and the removal that removes only the record that was read.
#include "platform/files/record_directory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files/linux_file_system.hpp"
#include "support/platform/memory_file_system.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::platform {
namespace {

using testing::HostKind;
using testing::TestHost;
using Found = RecordDirectory::Found;
using Removal = RecordDirectory::Removal;

// The records in these tests are a few bytes long, so 64 KiB never cuts one short and the bytes
// read can be compared whole.
constexpr ReadLimit kLimit{64 * 1024, ReadLimit::Beyond::kLeft};

// Each TEST_P body below runs once per host kind, on a fixture built anew, so a test may age or
// remove files without touching the next one's tree.
class RecordDirectoryOnHost : public ::testing::TestWithParam<HostKind> {
 protected:
  RecordDirectoryOnHost() : host_(GetParam()) { host_.AddDirectory("home/ADDS"); }
  // Gathers the callback's entries in a map, so the comparisons do not depend on the order in
  // which a host lists its directory.
  std::map<std::string, EntryKind> Listing(RecordDirectory& directory) {
    std::map<std::string, EntryKind> entries;
    directory.List(
        [&](std::string_view name, EntryKind kind) { entries[std::string(name)] = kind; });
    return entries;
  }
  // Ages the file `relative` by `hours`.
  void Age(const std::string& relative, int hours) {
    const auto then = std::chrono::system_clock::now() - std::chrono::hours(hours);
    if (GetParam() == HostKind::kMemory) {
      // The cast is unchecked and holds only for the memory host, so it has to stay behind the
      // test of the host kind. The fake's files are not on disk, so utimes could not reach them.
      static_cast<testing::MemoryFileSystem&>(host_.file_system())
          .SetModified(host_.HostPathOf(relative), then);
      return;
    }
    // Whole seconds are enough, since the ages used here are counted in hours.
    const time_t seconds = std::chrono::system_clock::to_time_t(then);
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(host_.HostPathOf(relative).c_str(), times), 0);
  }

  // Declared before files_, whose initializer uses host_; members are initialized in order of
  // declaration, so swapping the two would read a host not yet built.
  TestHost host_;
  Files files_{host_.file_system(), {}, host_.HostPathOf("home")};
};

INSTANTIATE_TEST_SUITE_P(Hosts, RecordDirectoryOnHost,
                         ::testing::Values(HostKind::kLinux, HostKind::kMemory));

// The directory is asked for as "adds" and made as "ADDS": host() must give the spelling on disk,
// since on Linux the other one names nothing. Entries keep their own case, and a directory with a
// record's name is listed with its kind rather than dropped.
TEST_P(RecordDirectoryOnHost, IsFoundWithoutRegardToCaseAndListsWithKinds) {
  host_.AddFile("home/ADDS/_001_001.ADD", "a\r\n");
  host_.AddFile("home/ADDS/_001_002.add", "b\r\n");
  host_.AddDirectory("home/ADDS/_001_003.ADD");
  RecordDirectory directory(files_, "adds");
  EXPECT_EQ(directory.host(), host_.HostPathOf("home/ADDS"));
  EXPECT_EQ(Listing(directory),
            (std::map<std::string, EntryKind>{{"_001_001.ADD", EntryKind::kFile},
                                              {"_001_002.add", EntryKind::kFile},
                                              {"_001_003.ADD", EntryKind::kDirectory}}));
}

// The four files separate the two conditions for clearing, the name and the age. An old temporary
// is deleted, a fresh one is hidden but kept, and an old file that only shares the .hgp- prefix is
// both listed and kept, as is an old record.
TEST_P(RecordDirectoryOnHost, AListingClearsTemporariesOlderThanAnHourAndShowsNone) {
  host_.AddFile("home/ADDS/.hgp-11-0-42.tmp", "a door killed while saving left this");
  host_.AddFile("home/ADDS/.hgp-12-0-43.tmp", "another node is saving this");
  host_.AddFile("home/ADDS/.hgp-notes.txt", "the sysop's");
  host_.AddFile("home/ADDS/_001_001.ADD", "a\r\n");
  // Two hours is past the limit of one. The temporary .hgp-12-0-43.tmp is left at the time it was
  // made, so it counts as a save still under way.
  Age("home/ADDS/.hgp-11-0-42.tmp", 2);
  Age("home/ADDS/.hgp-notes.txt", 2);
  Age("home/ADDS/_001_001.ADD", 2);
  RecordDirectory directory(files_, "ADDS");
  // The listing itself does the clearing, so it has to run before the checks of what still exists.
  const std::map<std::string, EntryKind> listed = Listing(directory);
  EXPECT_EQ(listed.count("_001_001.ADD"), 1u);
  EXPECT_EQ(listed.count(".hgp-notes.txt"), 1u) << "no temporary of the door's";
  EXPECT_EQ(listed.count(".hgp-12-0-43.tmp"), 0u) << "never a record";
  EXPECT_FALSE(host_.Exists("home/ADDS/.hgp-11-0-42.tmp"));
  EXPECT_TRUE(host_.Exists("home/ADDS/.hgp-12-0-43.tmp"));
  EXPECT_TRUE(host_.Exists("home/ADDS/.hgp-notes.txt"));
  EXPECT_TRUE(host_.Exists("home/ADDS/_001_001.ADD"));
}

// The object is built outside the try block, so building one for a directory that is not there
// must succeed; the error has to come from List.
TEST_P(RecordDirectoryOnHost, AMissingDirectoryIsError76) {
  RecordDirectory directory(files_, "MESSAGES");
  try {
    directory.List([](std::string_view, EntryKind) {});
    ADD_FAILURE() << "no failure";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.number(), kPathNotFound);
  }
}

TEST_P(RecordDirectoryOnHost, AReadTellsARecordFromWhatIsNone) {
  host_.AddFile("home/ADDS/_001_001.ADD", "a\r\n");
  host_.AddFile("home/ADDS/_001_002.ADD", "");
  host_.AddDirectory("home/ADDS/_001_003.ADD");
  RecordDirectory directory(files_, "ADDS");
  struct Case {
    const char* name;
    Found found;
  };
  for (const Case& c :
       {Case{"_001_001.ADD", Found::kRecord}, Case{"_001_002.ADD", Found::kEmpty},
        Case{"_001_003.ADD", Found::kNotAFile}, Case{"_001_004.ADD", Found::kMissing}}) {
    const RecordDirectory::Read read = directory.ReadRecord(c.name, kLimit);
    EXPECT_EQ(read.found, c.found) << c.name;
    // Bytes come back only with kRecord; for the other three answers they must be empty.
    EXPECT_EQ(read.bytes, c.found == Found::kRecord ? "a\r\n" : "") << c.name;
  }
  EXPECT_TRUE(host_.Exists("home/ADDS/_001_002.ADD")) << "a read changes nothing";
}

// Runs on Linux alone, because it needs real FIFOs, links and devices. Opening a FIFO that has no
// writer would block, and /dev/zero has no end, so a read that opened either could hang or fill up
// to its limit instead of answering kNotAFile.
TEST(RecordDirectoryOnLinux, FifosDevicesAndLinksAreNoRecordsAndAreNeverOpenedThrough) {
  TestHost host(HostKind::kLinux);
  host.AddDirectory("home/ADDS");
  // Holds lines of text rather than nothing, so a read that followed the link to it would find
  // bytes and could not answer kNotAFile by chance.
  host.AddFile("outside", "05-17-2024\r\n1\r\nROOT\r\n");
  ASSERT_EQ(mkfifo(host.HostPathOf("home/ADDS/_001_001.ADD").c_str(), 0644), 0);
  std::filesystem::create_symlink(host.HostPathOf("outside"),
                                  host.HostPathOf("home/ADDS/_001_002.ADD"));
  std::filesystem::create_symlink("/dev/zero", host.HostPathOf("home/ADDS/_001_003.ADD"));
  // A link to nothing is still an entry in the directory, so the answer expected is kNotAFile, not
  // kMissing.
  std::filesystem::create_symlink("nowhere", host.HostPathOf("home/ADDS/_001_004.ADD"));
  Files files(host.file_system(), {}, host.HostPathOf("home"));
  RecordDirectory directory(files, "ADDS");
  std::map<std::string, EntryKind> listed;
  directory.List([&](std::string_view name, EntryKind kind) { listed[std::string(name)] = kind; });
  for (const char* name : {"_001_001.ADD", "_001_002.ADD", "_001_003.ADD", "_001_004.ADD"}) {
    EXPECT_EQ(listed[name], EntryKind::kOther) << name;
    EXPECT_EQ(directory.ReadRecord(name, kLimit).found, Found::kNotAFile) << name;
  }
}

TEST_P(RecordDirectoryOnHost, ARemovalRemovesOnlyTheRecordThatWasRead) {
  struct Case {
    const char* what;
    const char* now;  // what the file holds at the removal; nothing: gone
    Removal removal;
  };
  for (const Case& c : {Case{"as read", "read\r\n", Removal::kRemoved},
                        Case{"another record by now", "another\r\n", Removal::kChanged},
                        Case{"gone", nullptr, Removal::kGone}}) {
    // The cases share one directory. Only the changed record outlives its case, and it must go
    // before the "gone" case, which adds no file of its own.
    if (host_.Exists("home/ADDS/_001_001.ADD")) {
      host_.file_system().Remove(host_.HostPathOf("home/ADDS/_001_001.ADD"));
    }
    if (c.now) host_.AddFile("home/ADDS/_001_001.ADD", c.now);
    RecordDirectory directory(files_, "ADDS");
    int rehomed = 0;
    EXPECT_EQ(directory.RemoveIfHolding("_001_001.ADD", "read\r\n", kLimit,
                                        [&](const std::string&) { ++rehomed; }),
              c.removal)
        << c.what;
    EXPECT_EQ(host_.Exists("home/ADDS/_001_001.ADD"), c.removal == Removal::kChanged) << c.what;
    if (c.removal == Removal::kChanged) {
      EXPECT_EQ(host_.Contents("home/ADDS/_001_001.ADD"), "another\r\n") << c.what;
    }
    // The callback is for a record that cannot go back under its name. Here the name stays free,
    // so the changed record is found in its place again and nothing is handed on.
    EXPECT_EQ(rehomed, 0) << c.what;
    std::vector<std::string> names;
    // Asks the host itself, because RecordDirectory::List hides fresh temporaries and would not
    // show one left behind.
    host_.file_system().ListDirectory(host_.HostPathOf("home/ADDS"), names);
    EXPECT_EQ(names.size(), c.removal == Removal::kChanged ? 1u : 0u) << c.what << ": no temporary";
  }
}

// Another node saves a record under the name in the moment the removal has it aside.
class NameTakenAside : public testing::MemoryFileSystem {
 public:
  // The real move comes first, since the name is free only after it; then the third record takes
  // the name. A failed move adds nothing, and its error is passed on as it came.
  int RenameAside(const std::string& path, std::string& private_path) override {
    const int error = MemoryFileSystem::RenameAside(path, private_path);
    if (error == 0) AddFile(path, "a third\r\n");
    return error;
  }
};

// The record taken aside holds "another", not the "read" that was asked for, so it may not be
// deleted. Its name now holds "a third", which may not be overwritten either. The callback is the
// one way left to keep its bytes, and the answer is still kChanged.
TEST(RecordDirectoryRace, ARecordWhoseNameIsTakenMeanwhileIsHandedOnNotLost) {
  NameTakenAside host;
  host.AddFile("/home/ADDS/_001_001.ADD", "another\r\n");
  Files files(host, {}, "/home");
  RecordDirectory directory(files, "ADDS");
  std::vector<std::string> rehomed;
  EXPECT_EQ(directory.RemoveIfHolding("_001_001.ADD", "read\r\n", kLimit,
                                      [&](const std::string& bytes) { rehomed.push_back(bytes); }),
            Removal::kChanged);
  // Exactly one call, with the full contents: handing the record on twice would duplicate it.
  EXPECT_EQ(rehomed, std::vector<std::string>{"another\r\n"});
  EXPECT_EQ(host.Contents("/home/ADDS/_001_001.ADD"), "a third\r\n");
  std::vector<std::string> names;
  host.ListDirectory("/home/ADDS", names);
  EXPECT_EQ(names, std::vector<std::string>{"_001_001.ADD"}) << "the one taken aside is gone";
}

}  // namespace
}  // namespace hgp::platform
