// ProbeFile and FEXIST as start-up and the screens use them, on both host file systems;
// the permission cases run as an ordinary user, as the door does on a board.
#include "call/probe_file.hpp"

#include <gtest/gtest.h>

#include "support/platform/memory_file_system.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::call {
namespace {

using platform::DoorError;
using platform::DriveMap;
using platform::Files;
using testing::HostKind;
using testing::TestHost;

constexpr int kAbsentCode = 1;
constexpr int kPresentCode = 2;

class ProbeOnHost : public ::testing::TestWithParam<HostKind> {
 protected:
  ProbeOnHost() : host_(GetParam()) {
    host_.AddDirectory("c");
    host_.AddDirectory("home/MESSAGES");
  }
  void SetUp() override {
    if (!host_.OrdinaryUserCanReachTree()) GTEST_SKIP() << "no ordinary user can reach the tree";
  }

  // Drive C: is the directory "c", and the door runs in "home".
  Files MakeFiles() {
    return Files(host_.file_system(), DriveMap{{'C', host_.HostPathOf("c")}},
                 host_.HostPathOf("home"));
  }

  // The probe's answer, or the error number it failed with, found where permissions bind.
  int Probe(const std::string& path) {
    return host_.RunAsOrdinaryUser([this, &path] {
      Files files = MakeFiles();
      try {
        return ProbeFile(files, path) == Presence::kPresent ? kPresentCode : kAbsentCode;
      } catch (const DoorError& error) {
        return error.number();
      }
    });
  }

  TestHost host_;
};

INSTANTIATE_TEST_SUITE_P(Hosts, ProbeOnHost, ::testing::Values(HostKind::kLinux, HostKind::kMemory),
                         testing::HostKindName);

TEST_P(ProbeOnHost, MissingFileIsAbsentAndNothingIsCreated) {
  host_.MakeReadOnly("c");  // the root of C: that an ordinary user may not write in
  EXPECT_EQ(Probe("\\HGP-CONF.ANS"), kAbsentCode);
  EXPECT_FALSE(host_.Exists("c/HGP-CONF.ANS"));
  EXPECT_EQ(Probe("HGP-CONF.CFG"), kAbsentCode);
  EXPECT_FALSE(host_.Exists("home/HGP-CONF.CFG"));
}

TEST_P(ProbeOnHost, EmptyFileIsDeletedAndAbsent) {
  host_.AddFile("home/HGP-QIET.USR", "");
  EXPECT_EQ(Probe("hgp-qiet.usr"), kAbsentCode);
  EXPECT_FALSE(host_.Exists("home/HGP-QIET.USR"));
}

TEST_P(ProbeOnHost, EmptyFileThatMayNotBeDeletedIsStillAbsent) {
  host_.AddFile("home/MESSAGES/LOCK-OUT.LST", "");
  host_.MakeReadOnly("home/MESSAGES");
  EXPECT_EQ(Probe("MESSAGES\\LOCK-OUT.LST"), kAbsentCode);
  EXPECT_TRUE(host_.Exists("home/MESSAGES/LOCK-OUT.LST"));  // the directory kept it
}

TEST_P(ProbeOnHost, FileWithContentIsPresentAndUntouched) {
  host_.AddFile("home/LOCK-OUT.LST", "\r\n");
  host_.AddFile("c/HGP-CONF.ANS", "\x1b[2Jset-up\r\n");
  host_.MakeReadOnly("c/HGP-CONF.ANS");
  host_.MakeReadOnly("c");
  EXPECT_EQ(Probe("LOCK-OUT.LST"), kPresentCode);
  EXPECT_EQ(host_.Contents("home/LOCK-OUT.LST"), "\r\n");
  EXPECT_EQ(Probe("\\hgp-conf.ans"), kPresentCode);  // read-only, in a read-only directory
  EXPECT_EQ(host_.Contents("c/HGP-CONF.ANS"), "\x1b[2Jset-up\r\n");
}

TEST_P(ProbeOnHost, FailuresKeepTheirNumbers) {
  host_.AddFile("home/SECRET.CFG", "x");
  host_.MakeUnreadable("home/SECRET.CFG");
  EXPECT_EQ(Probe("C:\\NOWHERE\\HGP-MENU.ANS"), platform::kPathNotFound);
  EXPECT_EQ(Probe("NOWHERE\\HGPAREAS.CFG"), platform::kPathNotFound);
  EXPECT_EQ(Probe("messages"), platform::kPathFileAccessError);  // a directory
  EXPECT_EQ(Probe("SECRET.CFG"), platform::kPermissionDenied);
  EXPECT_TRUE(host_.Exists("home/SECRET.CFG"));
}

TEST_P(ProbeOnHost, FexistFindsFilesWithoutTouchingThem) {
  host_.AddFile("home/DOOR.SYS", "COM1:\r\n");
  host_.AddFile("home/EMPTY.SYS", "");
  Files files = MakeFiles();
  EXPECT_TRUE(FEXIST(files, "door.sys"));
  EXPECT_TRUE(FEXIST(files, "EMPTY.SYS"));
  EXPECT_TRUE(host_.Exists("home/EMPTY.SYS"));  // FEXIST never deletes
  EXPECT_TRUE(FEXIST(files, "*.SYS"));
  EXPECT_TRUE(FEXIST(files, "DOOR.SY?"));
  EXPECT_FALSE(FEXIST(files, "MESSAGES"));
  EXPECT_FALSE(FEXIST(files, "CALLINFO.BBS"));
  EXPECT_FALSE(FEXIST(files, "C:\\NOWHERE\\DOOR.SYS"));
  EXPECT_FALSE(host_.Exists("home/CALLINFO.BBS"));
}

}  // namespace
}  // namespace hgp::call
