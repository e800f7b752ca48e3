// The bed's judges of the adverts, the mail and the refused-delete log: each must pass
// what sound nodes leave and catch every way a shared advert area, mailbox or log goes
// wrong, or the bed proves nothing about them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "advert_check.hpp"
#include "log_check.hpp"
#include "mail_check.hpp"

namespace {

using hgp::testing::AdvertExpectations;
using hgp::testing::CheckAdverts;
using hgp::testing::CheckLog;
using hgp::testing::CheckMail;
using hgp::testing::LogExpectations;
using ::testing::HasSubstr;

// Joined into one text, so that a test can look for one fault among several, and a sound case that
// fails prints what was found.
std::string Faults(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  return all;
}

// Ann and Bob posted into area 1; Cy's call was cut off and may have.
AdvertExpectations Expected() {
  // The template mixes every source of fields: the caller's own, the run's {area}, the record's
  // {number} and {date}. ${index}5 gives $15 for Ann and $25 for Bob, a field with text directly
  // on both sides.
  AdvertExpectations expected;
  expected.area_key = "001";
  expected.advert_template = {"{date}",
                              "{number}",
                              "{ALIAS}",
                              "{caller-number}",
                              "Item of {name}",
                              "${index}5",
                              "In area {area}, {alias}."};
  expected.fields = {{"area", "1"}};
  expected.required = {{"Ann Ash", "Annie", 1}, {"Bob Bell", "Bob Bell", 2}};
  expected.allowed = {{"Cy Cole", "Cy Cole", 1}};
  // One, two and four digits: the first two are padded to 001 and 012 in the files, and 1000 stays
  // as it is.
  expected.caller_numbers = {{"Ann Ash", "1"}, {"Bob Bell", "12"}, {"Cy Cole", "1000"}};
  expected.dates = {"05-17-2024", "05-18-2024"};
  return expected;
}

// The date and its CR LF take 12 bytes, so the advert number starts at offset 12; the gap test
// below relies on that.
const std::string kAnn =
    "05-17-2024\r\n1\r\nANNIE\r\n001\r\nItem of Ann Ash\r\n$15\r\nIn area 1, Annie.\r\n";
const std::string kBob =
    "05-18-2024\r\n2\r\nBOB BELL\r\n012\r\nItem of Bob Bell\r\n$25\r\nIn area 1, Bob Bell.\r\n";

std::map<std::string, std::string> SoundArea() {
  // The third file belongs to area 002 and does not hold an advert at all, so it would raise a
  // fault if it were not passed over.
  return {{"_001_001.ADD", kAnn}, {"_001_002.ADD", kBob}, {"_002_001.ADD", "another area's"}};
}

TEST(AdvertCheck, WhatSoundNodesLeavePasses) {
  auto report = CheckAdverts(SoundArea(), Expected());
  EXPECT_EQ(Faults(report.faults), "");
  EXPECT_EQ(report.Summary(), "2 adverts, numbers up to 2, 0 temporary files: sound");

  // The one who may have posted did, under a number of four digits.
  auto files = SoundArea();
  // Cy is allowed but not required, so this advert may be there or not. It takes number 3, which
  // keeps 1 to 3 whole for the strict check on gaps.
  files["_001_003.ADD"] =
      "05-17-2024\r\n3\r\nCY COLE\r\n1000\r\nItem of Cy Cole\r\n$15\r\nIn area 1, Cy Cole.\r\n";
  AdvertExpectations expected = Expected();
  expected.numbers_without_gaps = true;
  EXPECT_EQ(Faults(CheckAdverts(files, expected).faults), "");
  files.erase("_001_003.ADD");
  // The name takes a fourth digit from 1000 on. This leaves 3 to 999 unused, which passes because
  // Expected() does not ask for numbers without gaps.
  files["_001_1000.ADD"] =
      "05-17-2024\r\n1000\r\nCY COLE\r\n1000\r\nItem of Cy Cole\r\n$15\r\nIn area 1, Cy Cole.\r\n";
  EXPECT_EQ(Faults(CheckAdverts(files, Expected()).faults), "");

  // After a lost mount, temporaries are counted, not faults.
  files["_001_002.ADD"] = kBob;
  // Half a date is enough: a temporary file is known by its name and its contents are not read.
  files[".hgp-77-0-123.tmp"] = "05-17";
  expected = Expected();
  expected.temporaries_allowed = true;
  report = CheckAdverts(files, expected);
  EXPECT_EQ(Faults(report.faults), "");
  EXPECT_EQ(report.temporaries, 1);
}

TEST(AdvertCheck, EachWayOfGoingWrongIsCaught) {
  const struct {
    const char* name;  // the file changed, or added
    std::string bytes;
    const char* fault;
  } cases[] = {
      {".hgp-77-0-123.tmp", "05-17", "a temporary file is left: .hgp-77-0-123.tmp"},
      {"notes.txt", "", "a file that is no advert's: notes.txt"},
      {"_001_0004.ADD", kAnn, "_001_0004.ADD is not the name of advert 4"},
      {"_001_002.ADD", "05-18-2024\r\n2\r\n", "_001_002.ADD is cut short"},
      {"_001_002.ADD", kBob.substr(0, kBob.size() - 6),
       "(\"Bob Bell\") is not what was posted: it ends inside line 7: \"In area 1, Bob B\""},
      {"_001_002.ADD", kBob.substr(0, kBob.size() - 2),
       "it ends inside line 7: \"In area 1, Bob Bell.\""},
      {"_001_002.ADD", kBob + "more", "it runs on after its last line: \"more\""},
      {"_001_002.ADD", kBob + "\r\n", "line 8 is \"\", not nothing"},
      {"_001_002.ADD", "05-18-2024\r\n3\r\nBOB BELL\r\n012\r\nItem of Bob Bell\r\n$25\r\n",
       "line 2 is \"3\", not \"2\""},
      {"_001_002.ADD", "05-18-2024\r\n2\r\nBOB BELL\r\n001\r\nItem of Bob Bell\r\n$25\r\n",
       "line 4 is \"001\", not \"012\""},
      {"_001_002.ADD", "05-18-2024\r\n2\r\nBOB BELL\r\n012\r\nItem of Bob Bell\r\n$25\r\n",
       "line 7 is nothing, not \"In area 1, Bob Bell.\""},
      {"_001_002.ADD", "05-18-2024\r\n2\r\nZED\r\n012\r\n", "names nobody who posted: \"ZED\""},
      {"_001_003.ADD", "05-17-2024\r\n3\r\nANNIE\r\n001\r\nItem of Ann Ash\r\n$15\r\n",
       "_001_003.ADD is a second advert of \"Ann Ash\" (_001_001.ADD)"},
      {"_001_002.ADD",
       "01-01-1999\r\n2\r\nBOB BELL\r\n012\r\nItem of Bob Bell\r\n$25\r\nIn area 1, Bob Bell.\r\n",
       "_001_002.ADD is dated \"01-01-1999\", on no day of the run"},
  };
  for (const auto& c : cases) {
    auto files = SoundArea();
    // Replaces Bob's file or adds a new one, according to the name. Each case starts again from a
    // sound area, so no fault carries over.
    files[c.name] = c.bytes;
    EXPECT_THAT(Faults(CheckAdverts(files, Expected()).faults), HasSubstr(c.fault)) << c.fault;
  }

  auto files = SoundArea();
  // A required caller whose file is gone can be noticed only after all files are read, as no file
  // points to it.
  files.erase("_001_002.ADD");
  EXPECT_THAT(Faults(CheckAdverts(files, Expected()).faults),
              HasSubstr("\"Bob Bell\" has no advert in area 001"));

  AdvertExpectations unregistered = Expected();
  // Without a number for the writer the expected bytes cannot be built, so this is reported in
  // place of a comparison.
  unregistered.caller_numbers.erase("Bob Bell");
  EXPECT_THAT(Faults(CheckAdverts(SoundArea(), unregistered).faults),
              HasSubstr("\"Bob Bell\" has no caller number"));

  // A gap is a fault only where nothing was deleted.
  files = SoundArea();
  files["_001_004.ADD"] = files["_001_002.ADD"];
  files.erase("_001_002.ADD");
  // Bob's advert moves from 2 to 4, and its second line must move with it; otherwise the contents
  // would be at fault and hide what is tested here.
  files["_001_004.ADD"].replace(12, 1, "4");
  EXPECT_EQ(Faults(CheckAdverts(files, Expected()).faults), "");
  AdvertExpectations no_gaps = Expected();
  no_gaps.numbers_without_gaps = true;
  const std::string gaps = Faults(CheckAdverts(files, no_gaps).faults);
  // Each missing number gets a fault of its own, not one for the whole gap.
  EXPECT_THAT(gaps, HasSubstr("no advert 2 below advert 4"));
  EXPECT_THAT(gaps, HasSubstr("no advert 3 below advert 4"));
}

// Ann and Bob answered into mailbox 007; Cy's call was cut off and may have.
hgp::testing::MailExpectations MailExpected() {
  hgp::testing::MailExpectations expected;
  expected.mailbox = "007";
  // Four lines with text and nine empty ones make the thirteen of a message. No line holds
  // {number}, so a message can be given another file name without a change to its bytes.
  expected.message_template = {"{caller-number}",
                               "{alias}",
                               "About {subject}",
                               "From {name}.",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               ""};
  expected.fields = {{"subject", "Sofa"}};
  expected.required = {{"Ann Ash", "Annie", 1}, {"Bob Bell", "Bob Bell", 2}};
  expected.allowed = {{"Cy Cole", "Cy Cole", 1}};
  expected.caller_numbers = {{"Ann Ash", "1"}, {"Bob Bell", "12"}, {"Cy Cole", "3"}};
  return expected;
}

std::string Message(const std::string& number, const std::string& alias, const std::string& name) {
  // The nine CR LF pairs at the end are the nine empty lines of the template. The number is passed
  // in already padded, as the file holds it.
  return number + "\r\n" + alias + "\r\nAbout Sofa\r\nFrom " + name + ".\r\n" +
         std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

std::map<std::string, std::string> SoundMailbox() {
  // 0071 is mailbox 007 and message 1. 0081.MSG is mailbox 008's, and 10071.MSG does contain 007
  // but does not begin with it, so both must be passed over.
  return {{"0071.MSG", Message("001", "Annie", "Ann Ash")},
          {"0072.MSG", Message("012", "Bob Bell", "Bob Bell")},
          {"0081.MSG", "another mailbox's"},
          {"10071.MSG", "caller 100's message 71"}};
}

TEST(MailCheck, WhatSoundNodesLeavePasses) {
  auto report = CheckMail(SoundMailbox(), MailExpected());
  EXPECT_EQ(Faults(report.faults), "");
  EXPECT_EQ(report.Summary(), "2 messages, numbers up to 2, 0 temporary files: sound");

  // A mailbox of four digits has a hyphen before the message number.
  auto expected = MailExpected();
  // The prefix is now 1007 with a hyphen. 10071.MSG begins with the same four digits, and only the
  // hyphen tells it from a message 1 of this mailbox.
  expected.mailbox = "1007";
  std::map<std::string, std::string> files = {
      {"1007-1.MSG", Message("001", "Annie", "Ann Ash")},
      {"1007-12.MSG", Message("012", "Bob Bell", "Bob Bell")},
      {"10071.MSG", "caller 100's message 71"}};
  report = CheckMail(files, expected);
  EXPECT_EQ(Faults(report.faults), "");
  // The highest number comes from the file names, not from how many messages there are: two files,
  // numbered 1 and 12.
  EXPECT_EQ(report.highest_number, 12);
}

TEST(MailCheck, EachWayOfGoingWrongIsCaught) {
  const std::string bob = Message("012", "Bob Bell", "Bob Bell");
  const struct {
    const char* name;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {".hgp-9-1-2.tmp", "012\r\n", "a temporary file is left: .hgp-9-1-2.tmp"},
      {"0070.MSG.old", "", "a file that is no message's: 0070.MSG.old"},
      {"00703.MSG", bob, "00703.MSG is not the name of message 3"},
      {"0072.MSG", "012\r\n", "0072.MSG is cut short"},
      {"0072.MSG", bob.substr(0, bob.size() - 1), "it ends inside line 13: \"\r\""},
      {"0072.MSG", bob.substr(0, bob.size() - 2),
       "(\"Bob Bell\") is not what was written: line 13 is nothing, not \"\""},
      {"0072.MSG", bob + "\r\n", "line 14 is \"\", not nothing"},
      {"0072.MSG", Message("001", "Bob Bell", "Bob Bell"), "line 1 is \"001\", not \"012\""},
      {"0072.MSG", Message("012", "Bob Bell", "Bob"),
       "line 4 is \"From Bob.\", not \"From Bob Bell.\""},
      {"0072.MSG", Message("012", "BOB BELL", "Bob Bell"), "names nobody who wrote: \"BOB BELL\""},
      {"0073.MSG", Message("001", "Annie", "Ann Ash"),
       "0073.MSG is a second message of \"Ann Ash\" (0071.MSG)"},
  };
  for (const auto& c : cases) {
    auto files = SoundMailbox();
    files[c.name] = c.bytes;
    EXPECT_THAT(Faults(CheckMail(files, MailExpected()).faults), HasSubstr(c.fault)) << c.fault;
  }
  auto files = SoundMailbox();
  files.erase("0072.MSG");
  EXPECT_THAT(Faults(CheckMail(files, MailExpected()).faults),
              HasSubstr("\"Bob Bell\" has no message in mailbox 007"));
  // The same bytes under number 3 are still a sound message, so the unused 2 is the fault this
  // leaves.
  files["0073.MSG"] = bob;
  auto no_gaps = MailExpected();
  no_gaps.numbers_without_gaps = true;
  EXPECT_THAT(Faults(CheckMail(files, no_gaps).faults), HasSubstr("no message 2 below message 3"));
}

constexpr const char* kAnnLine = "Ann Ash 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n";
constexpr const char* kBobLine =
    "Bob Bell 00:00:00 05-18-2024 User Attempted To Delete Advert.\r\n";

LogExpectations LogExpected() {
  LogExpectations expected;
  // Cy has no required lines, so with one allowed the range is 0 to 1; Ann must have exactly 2 and
  // Bob exactly 1.
  expected.required = {{"Ann Ash", 2}, {"Bob Bell", 1}};
  expected.allowed = {{"Cy Cole", 1}};
  expected.dates = {"05-17-2024", "05-18-2024"};
  return expected;
}

TEST(LogCheck, WholeLinesOfEachRefusalPass) {
  // Ann's two lines are not next to each other: lines are counted for each name, and their order
  // does not matter.
  const std::string log = std::string(kAnnLine) + kBobLine + kAnnLine;
  const auto report = CheckLog(log, LogExpected());
  EXPECT_EQ(Faults(report.faults), "");
  EXPECT_EQ(report.Summary(), "3 lines: sound");
  EXPECT_EQ(
      Faults(CheckLog(log + "Cy Cole 23:59:59 05-18-2024 User Attempted To Delete Advert.\r\n",
                      LogExpected())
                 .faults),
      "");
  // An empty log is sound when nobody was refused.
  EXPECT_EQ(Faults(CheckLog("", LogExpectations{}).faults), "");
}

TEST(LogCheck, EachWayOfGoingWrongIsCaught) {
  const std::string ann = kAnnLine, bob = kBobLine;
  // The first 20 characters of Ann's line end after "05-". On their own they are an unfinished
  // line; run into a whole line they still fit the form, because the greedy name swallows them,
  // and the fault is then a name nobody has. The line dated 05-19 still counts as Ann's second, so
  // the date is its only fault. Hour 24 fails the form itself and leaves Ann one line short
  // besides.
  const struct {
    std::string log;
    const char* fault;
  } cases[] = {
      {ann + bob + ann.substr(0, 20), "the log ends inside a line: \"Ann Ash 14:03:09 05-\""},
      // A line torn by another's running into it reads as a name nobody has.
      {ann + bob + ann.substr(0, 20) + ann,
       "line 3 (\"Ann Ash 14:03:09 05-Ann Ash 14:03:09 05-17-2024 User Attempted To Delete "
       "Advert.\") names nobody"},
      {ann + bob + "Ann Ash 14:03:09 05-17-2024\nUser Attempted To Delete Advert.\r\n",
       "is not a whole log line"},
      {ann + bob + ann + "Zed 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n",
       "line 4 (\"Zed 14:03:09 05-17-2024 User Attempted To Delete Advert.\") names nobody"},
      {ann + bob + "Ann Ash 14:03:09 05-19-2024 User Attempted To Delete Advert.\r\n",
       "is dated on no day of the run"},
      {ann + bob + "Ann Ash 24:03:09 05-17-2024 User Attempted To Delete Advert.\r\n",
       "is not a whole log line"},
      {ann + bob, "\"Ann Ash\" has 1 lines, not 2"},
      {ann + bob + ann + bob, "\"Bob Bell\" has 2 lines, not 1"},
      {ann + bob + ann + "Cy Cole 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n" +
           "Cy Cole 14:03:09 05-17-2024 User Attempted To Delete Advert.\r\n",
       "\"Cy Cole\" has 2 lines, not 0 to 1"},
  };
  for (const auto& c : cases) {
    // Other faults may stand beside the expected one, as in the cases where Ann is left with a
    // single line.
    EXPECT_THAT(Faults(CheckLog(c.log, LogExpected()).faults), HasSubstr(c.fault)) << c.log;
  }
}

}  // namespace
