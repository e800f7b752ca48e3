// The mail reader: the scan at log-on and on C, a message as the caller sees it, the
// keys at its prompt, and when a message leaves the mailbox.
#include "mail/mail_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/call/door_home.hpp"
#include "support/call/message_files.hpp"
#include "support/call/screen_rig.hpp"
#include "support/doorkit/call_harness.hpp"

namespace hgp::mail {
namespace {

using call::MailScanOpening;
using call::NextScreen;
using call::ReadMail;
using doorkit::ExitReason;
using testing::CallerNamed;
using testing::CallHarness;
using testing::DoorHome;
using ::testing::HasSubstr;
using testing::kMenuPicture;
using testing::MessageFile;
using ::testing::Not;
using testing::ScreenRig;

constexpr char kScanEnd[] = "Press [ENTER] To Continue: ";
// The end of the mailbox, in cyan, and its invisible field of one.
constexpr char kEndOfMailbox[] =
    "\r\nThere IS No Mail/No More Mail In Your Mail-Box.\r\n\r\n"
    "Press [ENTER] To Continue: \x1b[30m \x1b[1D";

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The pictures the reader sends, small enough to tell apart.
void AddReaderScreens(DoorHome& home) {
  home.Add("HGP-MSG2.ANS", "<message picture>\r\n");
  home.Add("HGP-LINE.ANS", "<rule>\r\n");
}

NextScreen (*const kFromTheStart)(call::DoorCall&) = [](call::DoorCall& call) {
  return ReadMailScreen(call, ReadMail{});
};

// A reading's walk once a listing of the one message `number` has been made and the
// message taken from it to be shown.
call::RecordWalk TakenAt(int number) {
  call::RecordWalk walk;
  walk.NewListing({{number, "001" + std::to_string(number) + ".MSG"}});
  walk.TakeNext();
  return walk;
}

// ---- The scan at log-on, through whole calls ----

// A whole call of caller 001 (the first the registry numbers) on `home`, its mailbox
// as the test filled it.
struct MailCall {
  DoorHome home;
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = CallerNamed("jane DOE");
  CallHarness call;
  MailCall() { AddReaderScreens(home); }
  ExitReason Run() { return call.RunCall(caller, files); }
};

TEST(MailScan, ACallerWithNoMailSeesTheEndOfTheMailboxThenTheMenu) {
  MailCall c;
  c.call.AfterSeeing(kScanEnd).Caller("x\r").AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);
  EXPECT_THAT(c.call.sent(),
              HasSubstr("\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait...\r\n" +
                        std::string(kEndOfMailbox) + "x\x1b[36m\r\n\x1b[0m\x1b[2J\x1b[H" +
                        "\x1b[0m\x1b[2J\x1b[H" + std::string(kMenuPicture)));
}

TEST(MailScan, CAtTheMenuScansTheMailboxAgainAndTheMenuComesBack) {
  MailCall c;
  c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("c");
  c.call.AfterSeeing("Scanning For Mail").AfterSeeing(kScanEnd).Caller("\r");
  c.call.AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);
  const std::string& sent = c.call.sent();
  const std::string scan = "\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait...\r\n" +
                           std::string(kEndOfMailbox);
  const size_t menu = sent.find(kMenuPicture);
  const size_t again = sent.find(scan, menu);
  ASSERT_NE(menu, std::string::npos) << sent;
  ASSERT_NE(again, std::string::npos) << "C starts the same scan as the log-on";
  EXPECT_NE(sent.find(kMenuPicture, again), std::string::npos) << "and ends at the menu";
  EXPECT_EQ(Count(sent, "Scanning For Mail, Please Wait..."), 2u);
}

TEST(MailScan, MessagesOneAndThreeAreReadWithNThenDAndLeaveTheMailbox) {
  MailCall c;
  c.home.Add("MESSAGES/0011.MSG",
             MessageFile("002", "Ann Other", "Brass Bell", {"Is it still for sale?", "Ann."}));
  c.home.Add("MESSAGES/0013.MSG", MessageFile("003", "Bob Roe", "Oak Table", {"Can you deliver?"}));
  c.call.AfterSeeing("(N)ext Message: ").Caller("N");
  c.call.AfterSeeing("Oak Table").AfterSeeing("(N)ext Message: ").Caller("D");
  c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);

  const std::string& sent = c.call.sent();
  const size_t first = sent.find("Brass Bell");
  const size_t rescan =
      sent.find("\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning for mail, Please wait...\r\n", first);
  const size_t third = sent.find("Oak Table", rescan);
  const size_t end = sent.find(kEndOfMailbox, third);
  ASSERT_NE(first, std::string::npos) << sent;
  ASSERT_NE(rescan, std::string::npos) << sent;
  ASSERT_NE(third, std::string::npos) << sent;
  ASSERT_NE(end, std::string::npos) << sent;
  EXPECT_THAT(sent.substr(third, end - third), HasSubstr("Scanning for mail, Please wait..."))
      << "the line comes again after D";
  EXPECT_EQ(Count(sent, "Scanning for mail, Please wait..."), 2u);
  // Message 3's screen holds none of message 1's lines.
  EXPECT_THAT(sent.substr(third, end - third), Not(HasSubstr("Ann.")));
  EXPECT_FALSE(c.home.Has("MESSAGES/0011.MSG"));
  EXPECT_FALSE(c.home.Has("MESSAGES/0013.MSG"));
}

TEST(MailScan, ACallEndedByTheTimeLimitLeavesTheMessageOnScreenInPlace) {
  MailCall c;
  c.caller.MinutesLeft = "1";
  const std::string message = MessageFile("002", "Ann Other", "Brass Bell", {"Still there?"});
  c.home.Add("MESSAGES/0011.MSG", message);
  c.call.AfterSeeing("(N)ext Message: ").Idle(120);
  EXPECT_EQ(c.Run(), ExitReason::kTimeLimit);
  EXPECT_EQ(c.home.Contents("MESSAGES/0011.MSG"), message);
}

TEST(MailScan, TheMessagePromptSleepsUntilTheTimeFieldChangesWithoutSpinning) {
  // The same call with and without a minute's thought at the prompt: the door wakes for
  // the time field's next minute and nothing else; a spinning prompt would wait thousands
  // of times.
  uint64_t waits[2] = {};
  for (const double idle : {0.0, 60.0}) {
    MailCall c;
    c.home.Add("MESSAGES/0011.MSG", MessageFile("002", "Ann Other", "Brass Bell", {"Still?"}));
    c.call.AfterSeeing("(N)ext Message: ").Idle(idle).Caller("n");
    c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
    EXPECT_EQ(c.Run(), ExitReason::kNormal);
    waits[idle > 0] = c.call.waits();
  }
  EXPECT_GE(waits[1] - waits[0], 1u);
  EXPECT_LE(waits[1] - waits[0], 3u);
}

// R keeps the message until the answer is saved: an answer abandoned, refused or cut off
// by a hang-up leaves it in the mailbox, to be shown at the next reading.
TEST(MailScan, AnAnswerNotSavedLeavesTheMessageForTheNextReading) {
  struct Case {
    const char* what;
    std::string sender_number;
    std::function<void(CallHarness&)> at_the_answer;
    ExitReason ended;
  };
  const Case cases[] = {
      {"abandoned", "002",
       [](CallHarness& call) {
         call.AfterSeeing("Line 01/10: ").Caller("\r").AfterSeeing("1.41.").Caller("q");
       },
       ExitReason::kNormal},
      {"refused", "2 x",
       [](CallHarness& call) {
         call.AfterSeeing("Oak Table").AfterSeeing("(N)ext Message: ").Caller("n");
         call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
       },
       ExitReason::kNormal},
      {"hung up", "002",
       [](CallHarness& call) {
         call.AfterSeeing("Line 01/10: ")
             .Caller("Yes.\r")
             .AfterSeeing("Line 02/10: ")
             .DropCarrier();
       },
       ExitReason::kCarrierLost},
  };
  for (const Case& c : cases) {
    MailCall m;
    const std::string message = MessageFile(c.sender_number, "Ann Other", "Brass Bell", {"Still?"});
    m.home.Add("MESSAGES/0011.MSG", message);
    m.home.Add("MESSAGES/0012.MSG", MessageFile("003", "Bob Roe", "Oak Table", {"Deliver?"}));
    m.call.AfterSeeing("(N)ext Message: ").Caller("r");
    c.at_the_answer(m.call);
    EXPECT_EQ(m.Run(), c.ended) << c.what;
    ASSERT_TRUE(m.home.Has("MESSAGES/0011.MSG")) << c.what;
    EXPECT_EQ(m.home.Contents("MESSAGES/0011.MSG"), message) << c.what;
    EXPECT_FALSE(m.home.Has("MESSAGES/0021.MSG")) << c.what << ": nothing written";
    EXPECT_EQ(Count(m.call.sent(), "Brass Bell"), 1u) << c.what << ": not again in this reading";
  }
}

TEST(MailScan, ASavedAnswerGoesToTheSenderAndTheReaderGoesOnToTheNextMessage) {
  MailCall c;
  c.caller.Alias = "JANE";
  c.home.Add("MESSAGES/0011.MSG", MessageFile("002", "Ann Other", "brass BELL", {"Still?"}));
  c.home.Add("MESSAGES/0013.MSG", MessageFile("003", "Bob Roe", "Oak Table", {"Deliver?"}));
  c.call.AfterSeeing("(N)ext Message: ").Caller("R");
  c.call.AfterSeeing("Line 01/10: ").Caller("Yes, come and see it.\r");
  c.call.AfterSeeing("Line 02/10: ").Caller("\r");
  c.call.AfterSeeing("Oak Table").AfterSeeing("(N)ext Message: ").Caller("n");
  c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);
  EXPECT_EQ(c.home.Contents("MESSAGES/0021.MSG"),
            MessageFile("001", "Jane", "brass BELL", {"Yes, come and see it."}));
  // Straight from the last line of the answer to the next message: no scanning line.
  const std::string& sent = c.call.sent();
  const size_t answered = sent.find("Yes, come and see it.");
  EXPECT_THAT(sent.substr(answered, sent.find("Oak Table") - answered), Not(HasSubstr("Scanning")));
  EXPECT_FALSE(c.home.Has("MESSAGES/0011.MSG"));
  EXPECT_FALSE(c.home.Has("MESSAGES/0013.MSG"));
}

TEST(MailScan, Callers100And1001EachSeeOnlyTheirOwnMail) {
  struct Reader {
    const char* name;
    const char* subject;  // of the one message the caller must see
  };
  for (const Reader& reader :
       {Reader{"Ann Hundred", "For caller 100"}, Reader{"Bob Thousand", "For caller 1001"}}) {
    MailCall c;
    c.caller = CallerNamed(reader.name);
    c.home.Add("HGPUSERS.INF", "Ann Hundred\r\n100\r\nBob Thousand\r\n1001\r\n");
    // Message 11 of caller 100, and message 1 of caller 1001.
    c.home.Add("MESSAGES/10011.MSG", MessageFile("002", "Cy", "For caller 100", {"Hello, 100."}));
    c.home.Add("MESSAGES/1001-1.MSG", MessageFile("002", "Cy", "For caller 1001", {"Hi, 1001."}));
    c.call.AfterSeeing("(N)ext Message: ").Caller("n");
    c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
    EXPECT_EQ(c.Run(), ExitReason::kNormal) << reader.name;
    EXPECT_EQ(Count(c.call.sent(), "About..: "), 1u) << reader.name;
    EXPECT_THAT(c.call.sent(),
                HasSubstr(std::string("About..: \x1b[0m\x1b[37m") + reader.subject + "\r\n"))
        << reader.name;
  }
}

// ---- One message on screen ----

TEST(MailReader, ShowsTheMessageUnderTheReadersOwnNameAndAsksWhatToDo) {
  ScreenRig rig("jane DOE");
  AddReaderScreens(rig.home);
  rig.home.Add("MESSAGES/0012.MSG", MessageFile("002", "Ann Other", "Brass Bell",
                                                {"Is it still for sale?", "", "Ann."}));
  rig.Types("n");
  EXPECT_EQ(rig.Run(kFromTheStart), NextScreen(ReadMail{MailScanOpening::kAfterNext, TakenAt(2)}));
  EXPECT_EQ(rig.sent(),
            "\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait...\r\n"
            "\x1b[0m\x1b[2J\x1b[H<message picture>\r\n"
            "\x1b[1m\x1b[32mTo.....: \x1b[0m\x1b[37mJane Doe\r\n"
            "\x1b[1m\x1b[32mFrom...: \x1b[0m\x1b[37mAnn Other\r\n"
            "\x1b[1m\x1b[32mAbout..: \x1b[0m\x1b[37mBrass Bell\r\n"
            "<rule>\r\n"
            "Is it still for sale?\r\nAnn.\r\n\r\n"
            "\x1b[1m\x1b[37m\x1b[44m(R)eply, (D)elete, (N)ext Message: ");
  EXPECT_FALSE(rig.home.Has("MESSAGES/0012.MSG"));
}

struct KeyCase {
  std::string keys;  // what the caller types at the prompt
  std::optional<NextScreen> next;
};

TEST(MailReader, RAnswersNDAndEnterGoOnOtherKeysDoNothing) {
  const std::string message = MessageFile("002", "Ann Other", "Brass Bell", {"Still?"});
  call::RecordWalk answering = TakenAt(1);
  answering.Pass(1);
  const NextScreen answer =
      call::WriteMessage::ReplyToMail("002", "Brass Bell", {1, "0011.MSG", message}, answering);
  const KeyCase cases[] = {
      {"r", answer},
      {"R", answer},
      {"n", ReadMail{MailScanOpening::kAfterNext, TakenAt(1)}},
      {"N", ReadMail{MailScanOpening::kAfterNext, TakenAt(1)}},
      {"d", ReadMail{MailScanOpening::kAfterNext, TakenAt(1)}},
      {"D", ReadMail{MailScanOpening::kAfterNext, TakenAt(1)}},
      {"\r", ReadMail{MailScanOpening::kAfterNext, TakenAt(1)}},
      {"x q1\x1b[A\x1b[B\x01\n", std::nullopt},  // then the caller hangs up
  };
  for (const KeyCase& c : cases) {
    ScreenRig rig;
    AddReaderScreens(rig.home);
    rig.home.Add("MESSAGES/0011.MSG", message);
    rig.Types(c.keys);
    EXPECT_EQ(rig.Run(kFromTheStart), c.next) << ::testing::PrintToString(c.keys);
    if (c.next) {
      // R leaves it to the writer, which removes it once the answer is saved.
      EXPECT_EQ(rig.home.Has("MESSAGES/0011.MSG"), c.next == answer)
          << ::testing::PrintToString(c.keys);
    } else {
      EXPECT_EQ(rig.exit_reason(), ExitReason::kCarrierLost);
      EXPECT_EQ(rig.home.Contents("MESSAGES/0011.MSG"), message) << "left while on screen";
    }
  }
}

TEST(MailReader, AfterAnAnswerGoesOnWithNoScanningLine) {
  ScreenRig rig;
  AddReaderScreens(rig.home);
  rig.Types("\r");
  EXPECT_EQ(rig.Run([](call::DoorCall& call) {
    return ReadMailScreen(call, ReadMail{MailScanOpening::kAfterAnswer, {}});
  }),
            NextScreen(call::MainMenu{}));
  EXPECT_EQ(rig.sent(),
            "\x1b[36m" + std::string(kEndOfMailbox) + "\x1b[36m\r\n\x1b[0m\x1b[2J\x1b[H");
}

TEST(MailReader, ACallerNumberThatIsNoNumberReadsAsAnEmptyMailbox) {
  ScreenRig rig;
  rig.caller.CallerNumber = "..\\001";
  rig.home.Add("0011.MSG", MessageFile("002", "Ann Other", "Brass Bell", {"Still?"}));
  rig.Types("\r");
  EXPECT_EQ(rig.Run(kFromTheStart), NextScreen(call::MainMenu{}));
  EXPECT_THAT(rig.sent(), HasSubstr(kEndOfMailbox));
  EXPECT_TRUE(rig.home.Has("0011.MSG"));
}

}  // namespace
}  // namespace hgp::mail
