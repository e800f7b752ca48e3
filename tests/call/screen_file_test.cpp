// Screen files reach the caller as they stand: their own bytes line by line, a missing
// one named, and their SAUCE metadata never sent.
#include "call/screen_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/call/door_home.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::call {
namespace {

using testing::CallHarness;
using testing::DoorHome;

// Screen files reach the caller as they stand.
struct ScreenCase {
  const char* name;
  std::string file;
  std::string sent;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenFiles : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenFiles, AreSentAsTheyStand) {
  DoorHome home;
  home.Add("PIC.ANS", GetParam().file);
  platform::Files files = home.FilesIn();
  CallHarness call;
  std::string sent;
  call.RunKit([&](doorkit::DoorKit& kit) {
    call.ClearSent();
    ShowScreenFile(kit, files, "/SRV/BBS/HGPORT\\pic.ans");
    kit.FlushOutput();
    sent = call.sent();
  });
  EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFiles,
    ::testing::Values(
        ScreenCase{"CrLfLinesByteForByte", "\x1b[1;33mA\r\n\r\n\xdb\xdb\r\n",
                   "\x1b[1;33mA\r\n\r\n\xdb\xdb\r\n"},
        // AVATAR arguments may be a lone CR or LF: they stay inside their line.
        ScreenCase{"LoneCrAndLfStayInTheLine", "\x19\r\x05x\ny\r\n", "\x19\r\x05x\ny\r\n"},
        ScreenCase{"ALastLineGetsItsEnding", "top\r\nbottom", "top\r\nbottom\r\n"},
        ScreenCase{"AnEmptyFileIsNotThere", "", "File Not Found: /SRV/BBS/HGPORT\\pic.ans\r\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

std::string CorpusFile(const std::string& relative) {
  std::ifstream in(std::string(HGP_CORPUS_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream read;
  read << in.rdbuf();
  return read.str();
}

// Art with a comment block: ^Z, "COMNT" and one 64-byte line, then the record.
std::string ArtWithComment() {
  std::string record = "SAUCE00" + std::string(121, ' ');
  record[104] = 1;
  return "\x1b[1;31mtitle\r\nend\x1a" + std::string("COMNT") + std::string(64, 'c') + record;
}

TEST(ScreenFiles, ASauceRecordIsNeverSent) {
  for (const std::string& bytes : {CorpusFile("ansi/ansilove/bs-ansilove.ans"),
                                   CorpusFile("ansi/scene/FILE_ID.ANS"), ArtWithComment()}) {
    // The record is the file's last 128 bytes; comment lines, if any, come before it,
    // and the ^Z that ends the art before those.
    ASSERT_GE(bytes.size(), 129u);
    const size_t record = bytes.size() - 128;
    ASSERT_EQ(bytes.substr(record, 7), "SAUCE00");
    const auto comments = static_cast<uint8_t>(bytes[record + 104]);
    const size_t metadata = record - (comments > 0 ? 5 + 64u * comments : 0) - 1;
    ASSERT_EQ(bytes[metadata], '\x1a');
    std::string art = bytes.substr(0, metadata);
    if (!art.ends_with("\r\n")) art += "\r\n";

    DoorHome home;
    home.Add("ART.ANS", bytes);
    platform::Files files = home.FilesIn();
    CallHarness call;
    std::string sent;
    call.RunKit([&](doorkit::DoorKit& kit) {
      call.ClearSent();
      ShowScreenFile(kit, files, "ART.ANS");
      kit.FlushOutput();
      sent = call.sent();
    });
    EXPECT_EQ(sent.size(), art.size());
    EXPECT_TRUE(sent == art) << "the art differs from the file's own bytes";
    EXPECT_EQ(sent.find("SAUCE00"), std::string::npos);
    EXPECT_EQ(sent.find("COMNT"), std::string::npos);
  }
}

// A screen that is not there, or cannot be read, is answered as the probe answers it: a
// missing or empty file is named to the caller (an empty one deleted when it may be),
// and the rest fail with their numbers.
struct MissingScreenCase {
  const char* what;
  std::function<void(DoorHome&)> arrange;
  std::string path;
  int error;          // the failure's number; 0 when the notice is sent
  bool file_remains;  // whether PIC.ANS is there afterwards
};

TEST(ScreenFiles, NotThereOrUnreadableIsAnsweredAsTheProbeAnswers) {
  const std::string pic = std::string(DoorHome::kHome) + "/PIC.ANS";
  const MissingScreenCase cases[] = {
      {"missing", [](DoorHome&) {}, "PIC.ANS", 0, false},
      {"empty", [](DoorHome& home) { home.Add("PIC.ANS", ""); }, "pic.ans", 0, false},
      {"empty in a directory that keeps it",
       [](DoorHome& home) {
         home.Add("PIC.ANS", "");
         home.host().SetReadOnly(std::string(DoorHome::kHome));
       },
       "PIC.ANS", 0, true},
      {"its directory missing", [](DoorHome&) {}, "NOWHERE\\PIC.ANS", platform::kPathNotFound,
       false},
      {"a directory",
       [](DoorHome& home) { home.host().AddDirectory(std::string(DoorHome::kHome) + "/PIC.ANS"); },
       "PIC.ANS", platform::kPathFileAccessError, true},
      {"unreadable",
       [&pic](DoorHome& home) {
         home.Add("PIC.ANS", "picture\r\n");
         home.host().InjectError(pic, testing::FileOperation::kReadFile, EACCES);
       },
       "PIC.ANS", platform::kPermissionDenied, true},
  };
  for (const MissingScreenCase& c : cases) {
    DoorHome home;
    c.arrange(home);
    platform::Files files = home.FilesIn();
    CallHarness call;
    std::string sent;
    int error = 0;
    call.RunKit([&](doorkit::DoorKit& kit) {
      call.ClearSent();
      try {
        ShowScreenFile(kit, files, c.path);
      } catch (const platform::DoorError& failure) {
        error = failure.number();
      }
      kit.FlushOutput();
      sent = call.sent();
    });
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(sent, c.error == 0 ? "File Not Found: " + c.path + "\r\n" : "") << c.what;
    EXPECT_EQ(home.host().Exists(pic), c.file_remains) << c.what;
  }
}

}  // namespace
}  // namespace hgp::call
