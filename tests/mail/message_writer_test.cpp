// The message writer: the questions, the file it leaves in the recipient's mailbox, the
// subject rules, abandoning, refusing a recipient that is no caller number, and where
// the call goes afterwards.
#include "mail/message_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call/message_files.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::mail {
namespace {

using call::Browse;
using call::NextScreen;
using call::WriteMessage;
using ::testing::HasSubstr;
using testing::MessageFile;
using ::testing::Not;
using testing::ScreenRig;

// The field of a question: 67 cells in yellow on blue, the cursor back at its start.
const std::string kField = "\x1b[44m" + std::string(67, ' ') + "\x1b[67D";
// The end of an answer: the colour of the question back, and a new line.
const std::string kAnswered = "\x1b[40m\r\n";

// A rig for caller 001, Jane Doe, with the writer's picture in the home.
struct WriterRig : ScreenRig {
  WriterRig() { home.Add("HGP-MSG.ANS", "<writer picture>\r\n"); }
};

std::optional<NextScreen> Write(ScreenRig& rig, const WriteMessage& write) {
  return rig.Run([&](call::DoorCall& call) { return WriteMessageScreen(call, write); });
}

// Where a saved answer sends the call: back to what was answered.
NextScreen Back(const WriteMessage& write) {
  return std::visit([](const auto& screen) -> NextScreen { return screen; }, write.returns_to);
}

const Browse kBrowse{"002", {}};
const std::string kReceived = MessageFile("005", "Ann Other", "Bell", {"Still there?"});

// An answer to message `number` of caller 001's mailbox as it was shown: kReceived.
WriteMessage ReplyToMail(std::string sender, std::string subject, int number = 3) {
  return WriteMessage::ReplyToMail(std::move(sender), std::move(subject),
                                   {number, "001" + std::to_string(number) + ".MSG", kReceived},
                                   {});
}

TEST(MessageWriter, AsksForTheTextSavesItAndGoesBackToTheBrowseSayingNothing) {
  WriterRig rig;
  rig.caller.Alias = "jANE o'DOE";
  rig.Types("Is it still for sale?\r").Types("\r");
  EXPECT_EQ(Write(rig, WriteMessage::ReplyToAdvert("005", "sofa, LARGE", kBrowse)),
            NextScreen(kBrowse));
  EXPECT_EQ(rig.home.Contents("MESSAGES/0051.MSG"),
            MessageFile("001", "Jane O'Doe", "Sofa, Large", {"Is it still for sale?"}));
  EXPECT_EQ(rig.sent(), "<writer picture>\r\n\r\n\x1b[1m\x1b[33mLine 01/10: " + kField +
                            "Is it still for sale?" + kAnswered + "Line 02/10: " + kField +
                            kAnswered);
}

struct SubjectCase {
  WriteMessage write;
  std::string subject;  // line 3 of the file written
};

TEST(MessageWriter, AnAdvertsItemIsCapitalisedAReceivedSubjectKeptAsItIs) {
  const SubjectCase cases[] = {
      {WriteMessage::ReplyToAdvert("005", "sofa, LARGE", kBrowse), "Sofa, Large"},
      {ReplyToMail("005", "Sofa, Large"), "Sofa, Large"},
      {ReplyToMail("005", "sofa, LARGE"), "sofa, LARGE"},
      // A line break in a hand-edited subject never splits the record.
      {ReplyToMail("005", "Sofa,\r Large"), "Sofa, Large"},
  };
  for (const SubjectCase& c : cases) {
    WriterRig rig;
    rig.Types("Hello\r").Types("\r");
    EXPECT_EQ(Write(rig, c.write), Back(c.write));
    EXPECT_EQ(rig.home.Contents("MESSAGES/0051.MSG"),
              MessageFile("001", "Jane Doe", c.subject, {"Hello"}))
        << c.write.subject_source;
  }
}

TEST(MessageWriter, AnAnswerToOnesOwnAdvertLandsInOnesOwnMailbox) {
  WriterRig rig;
  rig.Types("Note to self.\r").Types("\r");
  Write(rig, WriteMessage::ReplyToAdvert("001", "Oak Table", kBrowse));
  EXPECT_EQ(rig.home.Contents("MESSAGES/0011.MSG"),
            MessageFile("001", "Jane Doe", "Oak Table", {"Note to self."}));
}

TEST(MessageWriter, TenLinesAreSavedAfterTheTenthWithNoEleventhQuestion) {
  WriterRig rig;
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) {
    lines.push_back("line " + std::to_string(i));
    rig.Types(lines.back() + "\r");
  }
  EXPECT_EQ(Write(rig, ReplyToMail("005", "Bell", 4)),
            NextScreen(call::ReadMail{call::MailScanOpening::kAfterAnswer, {}}));
  EXPECT_EQ(rig.home.Contents("MESSAGES/0051.MSG"), MessageFile("001", "Jane Doe", "Bell", lines));
  EXPECT_THAT(rig.sent(), HasSubstr("Line 10/10: "));
  EXPECT_THAT(rig.sent(), Not(HasSubstr("Line 11/10: ")));
  EXPECT_THAT(rig.sent(), ::testing::EndsWith("line 10" + kAnswered));
}

TEST(MessageWriter, AnEmptyFirstLineAbandonsTheMessageForTheMenu) {
  for (const WriteMessage& write :
       {WriteMessage::ReplyToAdvert("005", "Sofa", kBrowse), ReplyToMail("005", "Sofa", 2)}) {
    WriterRig rig;
    rig.Types("\r");
    EXPECT_EQ(Write(rig, write), NextScreen(call::MainMenu{}));
    EXPECT_FALSE(rig.home.Has("MESSAGES/0051.MSG"));
    EXPECT_THAT(rig.sent(), Not(HasSubstr("Line 02/10: ")));
  }
}

TEST(MessageWriter, ARecipientThatIsNoCallerNumberIsRefusedAndNothingIsWritten) {
  for (const char* recipient :
       {"", "12a", "123456", "..\\001", "../001", "0 1", "001\r", "\\MESSAGES\\001"}) {
    for (const WriteMessage& write : {WriteMessage::ReplyToAdvert(recipient, "Sofa", kBrowse),
                                      ReplyToMail(recipient, "Sofa", 2)}) {
      WriterRig rig;
      rig.Types("Hello\r").Types("\r");
      EXPECT_EQ(Write(rig, write), Back(write))
          << ::testing::PrintToString(recipient) << ": the call goes on";
      EXPECT_EQ(rig.sent(), "\r\nThat Caller Cannot Be Reached.\r\n")
          << ::testing::PrintToString(recipient);
      std::vector<std::string> names;
      rig.home.host().ListDirectory(rig.home.PathOf("MESSAGES"), names);
      EXPECT_EQ(names, std::vector<std::string>{}) << ::testing::PrintToString(recipient);
      EXPECT_FALSE(rig.home.Has("0011.MSG")) << ::testing::PrintToString(recipient);
    }
  }
}

// The message answered stays in the mailbox while the answer is written and leaves once
// it is saved; abandoned or refused, the answer leaves it where it is.
TEST(MessageWriter, TheMessageAnsweredLeavesOnlyOnceTheAnswerIsSaved) {
  struct Case {
    const char* what;
    std::string recipient;
    std::vector<std::string> lines;  // typed, one answer each
    bool saved;
  };
  const Case cases[] = {
      {"saved", "005", {"Yes.\r", "\r"}, true},
      {"abandoned", "005", {"\r"}, false},
      {"refused", "5x", {"", "", "", ""}, false},  // the caller stays on through its pause
  };
  for (const Case& c : cases) {
    WriterRig rig;
    rig.home.Add("MESSAGES/0013.MSG", kReceived);
    rig.home.Add("MESSAGES/0014.MSG", kReceived);
    for (const std::string& line : c.lines) rig.Types(line);
    Write(rig, ReplyToMail(c.recipient, "Bell"));
    EXPECT_EQ(rig.home.Has("MESSAGES/0051.MSG"), c.saved) << c.what;
    EXPECT_EQ(rig.home.Has("MESSAGES/0013.MSG"), !c.saved) << c.what;
    EXPECT_TRUE(rig.home.Has("MESSAGES/0014.MSG")) << c.what << ": only the one answered";
  }
}

// Since it was shown, the message answered was left on another node and a new message
// took its number: the new one stays, and the reading will come to it.
TEST(MessageWriter, AMessageUnderTheAnsweredNumberSinceItWasShownStays) {
  WriterRig rig;
  const std::string newer = MessageFile("006", "Bob Roe", "Oak Table", {"New."});
  rig.home.Add("MESSAGES/0013.MSG", newer);
  rig.Types("Yes.\r").Types("\r");
  call::RecordWalk walk;
  walk.NewListing({{3, "0013.MSG"}});
  walk.Pass(walk.TakeNext()->number);
  const std::optional<NextScreen> next =
      Write(rig, WriteMessage::ReplyToMail("005", "Bell", {3, "0013.MSG", kReceived}, walk));
  EXPECT_EQ(rig.home.Contents("MESSAGES/0013.MSG"), newer);
  ASSERT_TRUE(next && std::holds_alternative<call::ReadMail>(*next));
  call::RecordWalk back = std::get<call::ReadMail>(*next).walk;
  back.NewListing({{3, "0013.MSG"}});
  EXPECT_EQ(back.TakeNext(), (call::RecordWalk::Listed{3, "0013.MSG"})) << "to be shown";
}

}  // namespace
}  // namespace hgp::mail
