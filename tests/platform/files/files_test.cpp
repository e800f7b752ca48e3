// The door's file services on both host file systems: DOS paths found case-blind, the
// error numbers of failures, FEXIST's wildcards, and writers.
#include "platform/files/files.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "support/platform/child_process.hpp"
#include "support/platform/memory_file_system.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::platform {
namespace {

using testing::HostKind;
using testing::TestHost;

// Reads in these tests are of small files: any length they have is read whole.
constexpr ReadLimit kAnyLength{1 << 20, ReadLimit::Beyond::kRefused};
// Given to LockExclusive where a test must not wait for a lock.
constexpr std::chrono::milliseconds kNoWait{0};

// The board's tree: drive C: is the board's directory, D: the door's home, and the door
// was started in the home's ADDS directory.
class FilesOnHost : public ::testing::TestWithParam<HostKind> {
 protected:
  // Notes.txt and NOTES.TXT differ only in case, so a third spelling has two candidates, and
  // "Messages" is in mixed case so that MESSAGES is found only by a case-blind search. The cases
  // below rely on these exact spellings.
  FilesOnHost() : host_(GetParam()) {
    host_.AddFile("srv/bbs/HGPORT/HGP-MENU.ANS", "menu\r\n");
    host_.AddFile("srv/bbs/HGPORT/Notes.txt", "mixed");
    host_.AddFile("srv/bbs/HGPORT/NOTES.TXT", "upper");
    host_.AddFile("srv/bbs/HGPORT/README", "no extension");
    host_.AddFile("srv/bbs/HGPORT/.hidden", "dot");
    host_.AddDirectory("srv/bbs/HGPORT/Messages");
    host_.AddFile("srv/bbs/HGPORT/ADDS/_001_001.ADD", "advert\r\n");
    host_.AddDirectory("srv/bbs/HGPORT/EMPTY");
  }

  // D: lies inside C:'s tree, so C:\HGPORT\MESSAGES and D:\MESSAGES are the same directory. M:
  // leads to a directory that the constructor does not make, for the failures of a drive whose
  // directory is missing.
  Files MakeFiles() {
    DriveMap drives{{'C', host_.HostPathOf("srv/bbs")},
                    {'D', host_.HostPathOf("srv/bbs/HGPORT")},
                    {'M', host_.HostPathOf("gone")}};
    return Files(host_.file_system(), drives, host_.HostPathOf("srv/bbs/HGPORT/ADDS"));
  }

  TestHost host_;
};

// Each TEST_P below runs once for each host kind with the same expectations, which holds the fake
// in memory to the behaviour of the real file system.
INSTANTIATE_TEST_SUITE_P(Hosts, FilesOnHost, ::testing::Values(HostKind::kLinux, HostKind::kMemory),
                         testing::HostKindName);

struct ResolveCase {
  const char* path;
  const char* host;  // under the test's root; an absolute path when it begins with /
};

// "d:messages" has no backslash, yet it is looked up in D:'s directory and not in the current one,
// ADDS. Separators may be mixed, doubled or left at the end, and the host path comes out with
// single slashes and none trailing.
TEST_P(FilesOnHost, ResolvesDosPathsToTheEntriesThatExist) {
  // notes.TXT is the exact name of neither file. "O" is 0x4F and "o" is 0x6F, so NOTES.TXT comes
  // before Notes.txt in byte order and is taken.
  const ResolveCase cases[] = {
      {"C:\\HGPORT\\HGP-MENU.ANS", "srv/bbs/HGPORT/HGP-MENU.ANS"},
      {"c:\\hgport\\hgp-menu.ans", "srv/bbs/HGPORT/HGP-MENU.ANS"},
      {"C:/hgport/Hgp-Menu.Ans", "srv/bbs/HGPORT/HGP-MENU.ANS"},
      {"C:\\HGPORT/MESSAGES\\", "srv/bbs/HGPORT/Messages"},
      {"c:\\HGPORT\\\\messages", "srv/bbs/HGPORT/Messages"},
      {"D:\\MESSAGES", "srv/bbs/HGPORT/Messages"},
      {"d:messages", "srv/bbs/HGPORT/Messages"},
      {"\\HGPORT\\HGP-MENU.ANS", "srv/bbs/HGPORT/HGP-MENU.ANS"},  // root of C:
      {"\\", "srv/bbs"},
      {"_001_001.add", "srv/bbs/HGPORT/ADDS/_001_001.ADD"},  // current directory
      {"..\\hgp-menu.ans", "srv/bbs/HGPORT/HGP-MENU.ANS"},
      {".\\..\\MESSAGES\\.\\New.Msg", "srv/bbs/HGPORT/Messages/New.Msg"},
      {"C:\\..\\..\\HGPORT\\HGP-MENU.ANS", "srv/bbs/HGPORT/HGP-MENU.ANS"},  // never above C:'s root
      {"C:\\NewDir\\Sub\\File.Txt", "srv/bbs/NewDir/Sub/File.Txt"},  // new names keep their case
      {"C:\\HGPORT\\Notes.txt", "srv/bbs/HGPORT/Notes.txt"},         // the exact match wins
      {"C:\\HGPORT\\NOTES.TXT", "srv/bbs/HGPORT/NOTES.TXT"},
      {"C:\\HGPORT\\notes.TXT", "srv/bbs/HGPORT/NOTES.TXT"},  // else the first in byte order
      {"E:\\HGP-NO-SUCH-DIR\\X", "/HGP-NO-SUCH-DIR/X"},       // a drive not named is /
  };
  Files files = MakeFiles();
  for (const ResolveCase& c : cases) {
    // The drive that is not named leads to the host's own root, outside the test's tree, so that
    // case is compared as it stands.
    const std::string expected = c.host[0] == '/' ? c.host : host_.HostPathOf(c.host);
    EXPECT_EQ(files.HostPath(c.path), expected) << c.path;
  }
}

TEST_P(FilesOnHost, LinuxPathsAreMatchedCaseBlindToo) {
  Files files = MakeFiles();
  // Only the part below the root is spelled differently; the root itself is passed in its real
  // case.
  EXPECT_EQ(files.HostPath(host_.root() + "/SRV/BBS/hgport/hgp-menu.ans"),
            host_.HostPathOf("srv/bbs/HGPORT/HGP-MENU.ANS"));
  // Backslashes separate names in a host path as well, and the one at the end is dropped.
  EXPECT_EQ(files.HostPath(host_.root() + "\\srv\\BBS\\HgPort\\"),
            host_.HostPathOf("srv/bbs/HGPORT"));
  EXPECT_EQ(files.ReadBytes(host_.root() + "/SRV/BBS/HGPORT/adds/_001_001.add", kAnyLength),
            "advert\r\n");
}

// Directories found once are remembered for the call: asked again, in any order, every
// path leads where a first resolution leads, even among names that differ only in case.
TEST_P(FilesOnHost, RememberedDirectoriesLeadWhereAFirstResolutionLeads) {
  // Dir and DIR hold different files. Asked for as "dir", the directory is DIR, first in byte
  // order; asked for as "Dir", it is the exact match. Remembering them under one case-blind key
  // would send one spelling to the other's files.
  host_.AddFile("tree/Dir/a.txt", "a");
  host_.AddFile("tree/DIR/b.txt", "b");
  host_.AddFile("tree/DIR/Deep/c.txt", "c");
  host_.AddDirectory("tree/dir2");
  const std::string root = host_.root();
  const std::vector<std::string> paths = {
      root + "/TREE/dir/A.TXT",      root + "/TREE/Dir/a.txt",         root + "/tree/DIR/B.txt",
      root + "/Tree/dir/deep/C.TXT", root + "/TREE/Dir/DEEP/c.txt",    root + "/tree/Dir/b.txt",
      root + "/TREE/DIR2/new.txt",   root + "/tree/dir/deep/../b.txt",
  };
  DriveMap drives;
  Files remembering(host_.file_system(), drives, root);
  // The first round meets the paths while little is remembered, the second when all of them have
  // been asked for.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      // A new Files for each path has nothing remembered from the paths before, so its answer is
      // the yardstick.
      Files fresh(host_.file_system(), drives, root);
      EXPECT_EQ(remembering.HostPath(path), fresh.HostPath(path)) << path << ", round " << round;
      EXPECT_EQ(remembering.Stat(path).kind, fresh.Stat(path).kind) << path;
    }
  }
  // Agreement alone would not show it if both went wrong in the same way, so the contents are
  // checked as well.
  EXPECT_EQ(remembering.ReadBytes(root + "/TREE/DIR/DEEP/C.TXT", kAnyLength), "c");
  EXPECT_EQ(remembering.ReadBytes(root + "/tree/dir/B.TXT", kAnyLength), "b");
}

// What a call asks for again and again asks the file system once: a directory found as it
// is spelled, a file that is not there (its directory listed once for a match in another
// case), the current directory made current again. What the door itself makes is found
// at once, in any case.
TEST(FilesOnMemory, RepeatedLookUpsAskTheFileSystemOnce) {
  testing::MemoryFileSystem host;
  host.AddFile("/srv/HGPORT/HGP-MENU.ANS", "menu\r\n");
  host.AddDirectory("/srv/HGPORT/ADDS");
  Files files(host, {}, "/");
  files.ChangeDirectory("/srv/HGPORT");
  // Adds up the three operations by which a look-up can reach the file system, so a saving in one
  // that is paid for in another still shows.
  const auto asked = [&host] {
    return host.Asked(testing::FileOperation::kStat) +
           host.Asked(testing::FileOperation::kListDirectory) +
           host.Asked(testing::FileOperation::kCheckDirectory);
  };
  // Asked once before counting starts, in the same spelling as in the loop, so that the directory
  // is already known there.
  files.HostPath("/srv/HGPORT/ADDS\\");
  const uint64_t before = asked();
  for (int menu = 0; menu < 3; ++menu) {
    files.ChangeDirectory("/srv/HGPORT");
    EXPECT_EQ(files.HostPath("/srv/HGPORT/ADDS\\"), "/srv/HGPORT/ADDS");
    EXPECT_EQ(files.Stat("HGP-QIET.USR").kind, EntryKind::kNone);
  }
  // Three rounds make three looks and one listing, 3 + 1 = 4, which leaves nothing for
  // ChangeDirectory or HostPath to have asked.
  EXPECT_EQ(asked() - before, 4u) << "the missing file's own look each time, and one listing";
  // The listing remembered above lacks this name. Making the file must bring that memory up to
  // date, or the Stat below, in another case, would still answer kNone.
  files.OpenForWriting("hgp-qiet.usr").WriteLine("quiet");
  EXPECT_EQ(files.Stat("HGP-QIET.USR").kind, EntryKind::kFile) << "made here: found in any case";
}

TEST_P(FilesOnHost, ChangeDirectoryMovesWhereBareNamesAreFound) {
  Files files = MakeFiles();
  // The path is relative to ADDS, where MakeFiles starts, so ".." is HGPORT.
  files.ChangeDirectory("..\\messages");
  EXPECT_EQ(files.CurrentDirectory(), host_.HostPathOf("srv/bbs/HGPORT/Messages"));
  // The writer is a temporary that is destroyed at the end of the statement, so the line must be
  // in the file when the next statement reads it.
  files.OpenForWriting("Mail.1").WriteLine("hello");
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/Messages/Mail.1"), "hello\r\n");
  files.ChangeDirectory("C:\\HGPORT");
  EXPECT_EQ(files.ReadBytes("hgp-menu.ans", kAnyLength), "menu\r\n");
}

// `number` is the error number the door's code sees, not the host's errno.
struct FailureCase {
  const char* what;
  std::function<void(Files&)> operation;
  int number;
};

TEST_P(FilesOnHost, FailuresCarryTheDoorsErrorNumbers) {
  // A missing directory on the way gives kPathNotFound and a missing last name kFileNotFound. A
  // directory in a file's place gives kPathFileAccessError, as does making one that exists.
  // ChangeDirectory answers kPathNotFound both for a missing name and for a file.
  const FailureCase cases[] = {
      {"read, directory missing",
       [](Files& f) { f.ReadBytes("C:\\NOWHERE\\HGP-MENU.ANS", kAnyLength); }, kPathNotFound},
      {"read, file missing", [](Files& f) { f.ReadBytes("C:\\HGPORT\\MISSING.ANS", kAnyLength); },
       kFileNotFound},
      {"read, a directory", [](Files& f) { f.ReadBytes("C:\\HGPORT\\MESSAGES", kAnyLength); },
       kPathFileAccessError},
      {"read, a file as directory",
       [](Files& f) { f.ReadBytes("D:\\HGP-MENU.ANS\\X", kAnyLength); }, kPathNotFound},
      {"read, drive's directory missing",
       [](Files& f) { f.ReadBytes("M:\\HGP-MENU.ANS", kAnyLength); }, kPathNotFound},
      {"lines, file missing",
       [](Files& f) { f.OpenForReading("NONE.TXT", LineBreaks::kCrLfOrLf, kAnyLength); },
       kFileNotFound},
      {"write, directory missing", [](Files& f) { f.OpenForWriting("C:\\NOWHERE\\X"); },
       kPathNotFound},
      {"write, a directory", [](Files& f) { f.OpenForWriting("D:\\messages"); },
       kPathFileAccessError},
      {"append, directory missing", [](Files& f) { f.OpenForAppending("D:\\NOWHERE\\X"); },
       kPathNotFound},
      {"create, directory missing", [](Files& f) { f.CreateNew("D:\\NOWHERE\\X"); }, kPathNotFound},
      {"delete, file missing", [](Files& f) { f.Delete("D:\\NONE.TXT"); }, kFileNotFound},
      {"delete, directory missing", [](Files& f) { f.Delete("D:\\NOWHERE\\NONE.TXT"); },
       kPathNotFound},
      {"mkdir, exists", [](Files& f) { f.MakeDirectory("D:\\MESSAGES"); }, kPathFileAccessError},
      {"mkdir, parent missing", [](Files& f) { f.MakeDirectory("D:\\NOWHERE\\SUB"); },
       kPathNotFound},
      {"chdir, missing", [](Files& f) { f.ChangeDirectory("D:\\NOWHERE"); }, kPathNotFound},
      {"chdir, a file", [](Files& f) { f.ChangeDirectory("D:\\README"); }, kPathNotFound},
  };
  for (const FailureCase& c : cases) {
    // A new Files for each case keeps a directory change or a remembered look-up from reaching the
    // next one.
    Files files = MakeFiles();
    try {
      c.operation(files);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const DoorError& error) {
      EXPECT_EQ(error.number(), c.number) << c.what << ": " << error.what();
    }
  }
}

TEST_P(FilesOnHost, StatTellsWhatIsThereAndNeverFails) {
  Files files = MakeFiles();
  EXPECT_EQ(files.Stat("D:\\hgp-menu.ans").kind, EntryKind::kFile);
  // "menu" and its CR LF make six bytes; the size counts the line ending.
  EXPECT_EQ(files.Stat("D:\\hgp-menu.ans").size, 6u);
  EXPECT_EQ(files.Stat("D:\\messages").kind, EntryKind::kDirectory);
  // ReadBytes throws for paths like these two, with a directory missing on the way; Stat answers
  // kNone instead.
  EXPECT_EQ(files.Stat("D:\\nowhere\\x").kind, EntryKind::kNone);
  EXPECT_EQ(files.Stat("M:\\x").kind, EntryKind::kNone);
}

TEST_P(FilesOnHost, FindFirstFindsOrdinaryFilesByNameOrWildcard) {
  // HGP-M?.ANS has room for one character after the M where the file has three, ENU. ADDS, the
  // current directory, holds no .TXT file, so D:*.TXT is found only if D:'s own directory is
  // searched.
  const std::pair<const char*, bool> cases[] = {
      {"C:\\HGPORT\\HGP-MENU.ANS", true},
      {"c:\\hgport\\hgp-menu.ans", true},
      {"C:\\HGPORT\\MESSAGES", false},  // a directory is never found
      {"C:\\HGPORT\\MISSING.ANS", false},
      {"C:\\NOWHERE\\HGP-MENU.ANS", false},
      {"C:\\HGPORT\\.hidden", true},
      {"C:\\HGPORT\\*.ANS", true},
      {"C:\\HGPORT\\hgp-*.ans", true},
      {"C:\\HGPORT\\HGP-M?NU.ANS", true},
      {"C:\\HGPORT\\HGP-M?.ANS", false},
      {"C:\\HGPORT\\*.BAK", false},
      {"C:\\HGPORT\\MESS*", false},    // only the directory matches
      {"C:\\HGPORT\\README.*", true},  // NAME.* takes a name without extension
      {"D:\\ADDS\\*.*", true},
      {"D:\\EMPTY\\*.*", false},
      {"D:\\MESSAGES\\*", false},
      {"C:\\NOWHERE\\*.*", false},
      {"M:\\*.*", false},
      {"*.ADD", true},  // in the current directory
      {"..\\*.TXT", true},
      {"D:*.TXT", true},
  };
  Files files = MakeFiles();
  for (const auto& [pattern, found] : cases) EXPECT_EQ(files.FindFirst(pattern), found) << pattern;
}

TEST_P(FilesOnHost, WritersCreateEmptyAppendAndRefuseToOverwrite) {
  Files files = MakeFiles();
  {
    // Opening for writing empties the file: its old text, "upper", is gone from the contents
    // checked below.
    FileWriter writer = files.OpenForWriting("D:\\notes.txt");  // the existing NOTES.TXT
    writer.Write("one");
    writer.WriteLine(" two");
    writer.Close();
    // Closing twice must do no harm, unlike writing after a close, which fails at the end of this
    // test.
    writer.Close();
  }
  // Write adds nothing of its own, and WriteLine ends its text with CR LF.
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/NOTES.TXT"), "one two\r\n");
  files.OpenForAppending("d:\\NOTES.TXT").WriteLine("three");
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/NOTES.TXT"), "one two\r\nthree\r\n");
  // Appending makes the file when it is not there, in the case it was asked for.
  files.OpenForAppending("D:\\New.Log").WriteLine("first");
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/New.Log"), "first\r\n");

  // The file is called README. A check by exact name would miss it on a case-sensitive host and
  // make a second file beside it. The refusal comes as an empty optional, not as an error.
  EXPECT_FALSE(files.CreateNew("D:\\readme").has_value());
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/README"), "no extension");
  std::optional<FileWriter> created = files.CreateNew("D:\\_002.ADD");
  // An ASSERT, because the lines after it dereference the optional.
  ASSERT_TRUE(created.has_value());
  created->WriteLine("x");
  created->Close();
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/_002.ADD"), "x\r\n");
  try {
    // The write must throw instead of dropping the text without a word.
    created->Write("after close");
    ADD_FAILURE() << "a closed writer wrote";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.number(), kBadFileNameOrNumber);
  }
}

TEST_P(FilesOnHost, MakeDeleteAndTheDirectoryBecomesUsable) {
  Files files = MakeFiles();
  files.MakeDirectory("D:\\Area01");
  // The directory was made as Area01 a moment ago and is asked for as AREA01, so the new entry
  // must be found case-blind through the same Files.
  files.OpenForWriting("d:\\AREA01\\_001.ADD").WriteLine("x");
  EXPECT_EQ(host_.Contents("srv/bbs/HGPORT/Area01/_001.ADD"), "x\r\n");
  files.Delete("D:\\area01\\_001.add");
  EXPECT_FALSE(host_.Exists("srv/bbs/HGPORT/Area01/_001.ADD"));
  // Deleting the last file in a directory leaves the directory in place.
  EXPECT_TRUE(host_.Exists("srv/bbs/HGPORT/Area01"));
}

// ---- LineReader ----

struct LineCase {
  // One input and the lines it must give; `breaks` says whether a bare LF ends a line or stays in
  // the text.
  const char* what;
  std::string bytes;
  LineBreaks breaks;
  std::vector<std::string> lines;
};

// An ending closes a line and does not open another, so "A\r\n" is one line and not two. Only the
// CR right before the LF belongs to the ending, which is why "A\r\r\n" keeps its first CR. The end
// mark counts only as the last byte.
TEST(LineReader, SplitsAsLineInputDoes) {
  const auto both = LineBreaks::kCrLfOrLf;
  const auto crlf = LineBreaks::kCrLfOnly;
  // Two inputs are written in a special way. The text after \x1a is a separate literal because B
  // is a hex digit and would be read into the escape, and the text with a NUL is given its length
  // because a plain literal would end there.
  const LineCase cases[] = {
      {"empty file", "", both, {}},
      {"CR LF lines", "A\r\nB\r\n", both, {"A", "B"}},
      {"last line without ending", "A\r\nB", both, {"A", "B"}},
      {"LF lines in a data file", "A\nB\n", both, {"A", "B"}},
      {"LF kept in a screen file", "A\nB\n", crlf, {"A\nB\n"}},
      {"lone CR stays", "A\rB\r\n", both, {"A\rB"}},
      {"lone CR stays in a screen", "A\rB\r\n", crlf, {"A\rB"}},
      {"CR before CR LF", "A\r\r\n", both, {"A\r"}},
      {"one blank line", "\r\n", both, {""}},
      {"two blank lines", "\r\n\r\n", both, {"", ""}},
      {"mixed endings", "A\n\r\nB", both, {"A", "", "B"}},
      {"trailing CR alone", "A\r", both, {"A\r"}},
      {"end mark after the last line", "A\r\n\x1a", both, {"A"}},
      {"end mark ending the last line", "A\x1a", both, {"A"}},
      {"end mark alone", "\x1a", both, {}},
      {"end mark in a screen read line by line", "A\r\n\x1a", crlf, {"A"}},
      {"^Z inside is data",
       "A\x1a"
       "B\r\n",
       both,
       {"A\x1a"
        "B"}},
      {"NUL is data", std::string("A\0B\r\n", 5), both, {std::string("A\0B", 3)}},
  };
  for (const LineCase& c : cases) {
    LineReader reader(c.bytes, c.breaks);
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(LineReader, ReadingPastTheEndIsError62) {
  // The four inputs reach their end in different ways: nothing at all, a finished line, an
  // unfinished line, and an end mark alone.
  for (const char* bytes : {"", "A\r\n", "A", "\x1a"}) {
    LineReader reader(bytes, LineBreaks::kCrLfOrLf);
    while (!reader.AtEnd()) reader.ReadLine();
    try {
      // An empty string would look like a blank line to the caller, so reading on must throw.
      reader.ReadLine();
      ADD_FAILURE() << "read past the end of " << ::testing::PrintToString(bytes);
    } catch (const DoorError& error) {
      EXPECT_EQ(error.number(), kInputPastEndOfFile);
    }
  }
}

// ---- Failures the host reports, through the fake ----

TEST(FilesOnMemory, HostFailuresMapThroughTheErrnoTable) {
  // `inject` is the host operation made to fail and `error` the errno it fails with; `number` is
  // what the door must see for it.
  struct Case {
    const char* what;
    testing::FileOperation inject;
    int error;
    std::function<void(Files&)> operation;
    int number;
  };
  using testing::FileOperation;
  // The fault sits on one operation, so the steps before it succeed: the append case opens the
  // file and fails only in Write. Close has to report its error as well, since written data can be
  // lost there.
  const Case cases[] = {
      {"disk full on write", FileOperation::kWrite, ENOSPC,
       [](Files& f) { f.OpenForAppending("/home/LOG").Write("x"); }, kDiskFull},
      {"too many files", FileOperation::kOpen, EMFILE,
       [](Files& f) { f.OpenForWriting("/home/LOG"); }, kTooManyFiles},
      {"I/O error on read", FileOperation::kReadFile, EIO,
       [](Files& f) { f.ReadBytes("/home/LOG", kAnyLength); }, kDeviceIoError},
      {"lock refused", FileOperation::kLock, EAGAIN,
       [](Files& f) { (void)f.OpenForAppending("/home/LOG").LockExclusive(kNoWait); },
       kPathFileAccessError},
      {"I/O error on close", FileOperation::kClose, EIO,
       [](Files& f) { f.OpenForAppending("/home/LOG").Close(); }, kDeviceIoError},
      {"permission on delete", FileOperation::kRemove, EACCES,
       [](Files& f) { f.Delete("/home/log"); }, kPermissionDenied},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem host;
    host.AddFile("/home/LOG", "old\r\n");
    // The fault is set on the path as the host spells it. The delete case asks for /home/log, so
    // it meets the fault only after the name has been resolved to LOG.
    host.InjectError("/home/LOG", c.inject, c.error);
    Files files(host, {}, "/home");
    try {
      c.operation(files);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const DoorError& error) {
      EXPECT_EQ(error.number(), c.number) << c.what;
    }
  }
}

// ---- The Linux host only ----

// A disk that fills in the middle of a write: what fit is on it, the rest failed with
// 61, and the file can be cut back to what it was.
TEST(FilesOnLinux, DiskFullIsError61AndTheFileCanBeCutBack) {
  TestHost host(HostKind::kLinux);
  host.AddFile("HGPUSERS.INF", "Ann\r\n1\r\n");
  // A gtest failure recorded in a child process would not reach the parent, so the child answers
  // with a number and the parent checks it.
  const int answer = testing::RunInChild([&] {
    // The file already holds 8 bytes: "Ann" and "1" with a CR LF each, 5 + 3. A limit of 10 leaves
    // room for two more, the "Bo" checked below.
    testing::FillDiskAt(10);
    Files files(host.file_system(), {}, host.root());
    FileWriter writer = files.OpenForAppending("HGPUSERS.INF");
    try {
      writer.Write("Bob\r\n2\r\n");
      return 1;
    } catch (const DoorError& error) {
      if (error.number() != kDiskFull) return 2;
    }
    if (host.Contents("HGPUSERS.INF") != "Ann\r\n1\r\nBo") return 3;
    // 8 is the length before the append, so the cut removes the torn record and nothing of Ann's.
    // The writer must still be usable after its failed write.
    writer.Truncate(8);
    writer.Close();
    return 0;
  });
  EXPECT_EQ(answer, 0) << "1: no failure, 2: not 61, 3: not the part that fit";
  // Checked in the parent once the child has ended, so this is what was really left on the disk.
  EXPECT_EQ(host.Contents("HGPUSERS.INF"), "Ann\r\n1\r\n");
}

// A FIFO, a device or a socket in a file's place is refused at once with 75, for
// reading and for writing alike; nothing waits for the other end, nothing reads on.
TEST(FilesOnLinux, AnythingButARegularFileIsRefusedAt75WithoutWaiting) {
  TestHost host(HostKind::kLinux);
  // Nobody opens the other end, so an ordinary blocking open of this FIFO for reading or for
  // writing would not return.
  ASSERT_EQ(::mkfifo(host.HostPathOf("FIFO").c_str(), 0666), 0);
  // ZERO and NULL are links, so the refusal has to go by what a link leads to. /dev/zero never
  // ends, and reading it whole would not finish either.
  ASSERT_EQ(::symlink("/dev/zero", host.HostPathOf("ZERO").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", host.HostPathOf("NULL").c_str()), 0);
  Files files(host.file_system(), {}, host.root());
  const auto started = std::chrono::steady_clock::now();
  for (const char* name : {"FIFO", "ZERO", "NULL"}) {
    // The second operation wants a single byte, which /dev/zero could supply, and must be refused
    // all the same: the kind of file decides, not the amount read.
    const std::function<void()> operations[] = {
        [&] { files.ReadBytes(name, kAnyLength); },
        [&] {
          files.ReadBytes(name, {1, ReadLimit::Beyond::kLeft});
        },
        [&] { files.OpenForAppending(name); },
        [&] { files.OpenForWriting(name); },
    };
    for (size_t i = 0; i < std::size(operations); ++i) {
      try {
        operations[i]();
        ADD_FAILURE() << name << ", operation " << i << ": no failure";
      } catch (const DoorError& error) {
        EXPECT_EQ(error.number(), kPathFileAccessError) << name << ", operation " << i;
        EXPECT_THAT(error.what(), ::testing::HasSubstr("not a regular file")) << name;
      }
    }
    // CreateNew does not throw here: a name that is taken gives an empty optional, whatever kind
    // of entry holds it.
    EXPECT_FALSE(files.CreateNew(name).has_value()) << name << " is there already";
  }
  // Catches a wait that ends by itself, such as a retry with a timeout, which the checks on the
  // error numbers would let through.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A read stops at its limit: a file longer than a refusing limit is 75, and one read
// up to a limit gives its first bytes without the rest ever being read.
TEST_P(FilesOnHost, ReadsStopAtTheirLimit) {
  host_.AddFile("srv/bbs/HGPORT/LONG.TXT", std::string(1000, 'x'));
  Files files = MakeFiles();
  // A limit equal to the length still passes: 1000 bytes fit a limit of 1000, and the same file is
  // refused at 999 below.
  EXPECT_EQ(files.ReadBytes("D:\\LONG.TXT", {1000, ReadLimit::Beyond::kRefused}).size(), 1000u);
  // With kLeft a longer file is no error; the first ten bytes come back and the other 990 are
  // left.
  EXPECT_EQ(files.ReadBytes("D:\\LONG.TXT", {10, ReadLimit::Beyond::kLeft}), "xxxxxxxxxx");
  try {
    files.ReadBytes("D:\\LONG.TXT", {999, ReadLimit::Beyond::kRefused});
    ADD_FAILURE() << "a file longer than its limit was read";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.number(), kPathFileAccessError);
  }
}

TEST(FilesOnLinux, ExclusiveLockHoldsAgainstOtherOpenFilesUntilClose) {
  TestHost host(HostKind::kLinux);
  host.AddFile("HGPUSERS.INF", "");
  Files files(host.file_system(), {}, host.root());
  // Opened in lower case, so the lock has to land on the existing HGPUSERS.INF, the file that is
  // opened directly below.
  FileWriter writer = files.OpenForAppending("hgpusers.inf");
  ASSERT_TRUE(writer.LockExclusive(kNoWait));

  const std::string path = host.HostPathOf("HGPUSERS.INF");
  // An flock lock belongs to the open file and not to the process, so a second open in the same
  // process competes for it as another program would.
  int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // LOCK_NB makes a held lock show as an immediate EWOULDBLOCK; without it this call would block
  // for good, since the holder closes only afterwards.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  writer.Close();
  // Taking the lock now proves that Close let it go, with no separate unlock by the caller.
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

}  // namespace
}  // namespace hgp::platform
