// The mail reader: a message as the caller sees it, the keys at its prompt, and when a
// message leaves the mailbox. The scan at log-on and on C, through whole calls, is in
// tests/startup/screen_calls_test.cpp.
#include "mail/mail_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/call/door_home.hpp"
#include "support/call/message_files.hpp"
#include "support/call/screen_rig.hpp"

namespace hgp::mail {
namespace {

using call::MailScanOpening;
using call::NextScreen;
using call::ReadMail;
using doorkit::ExitReason;
using testing::DoorHome;
using ::testing::HasSubstr;
using testing::MessageFile;
using testing::ScreenRig;

// The end of the mailbox, in cyan, and its invisible field of one.
constexpr char kEndOfMailbox[] =
    "\r\nThere IS No Mail/No More Mail In Your Mail-Box.\r\n\r\n"
    "Press [ENTER] To Continue: \x1b[30m \x1b[1D";

// The pictures the reader sends, small enough to tell apart.
void AddReaderScreens(DoorHome& home) {
  // The line ends belong to the pictures. The byte-for-byte test below expects the "To.....: "
  // line straight after this one, with nothing sent between.
  home.Add("HGP-MSG2.ANS", "<message picture>\r\n");
  home.Add("HGP-LINE.ANS", "<rule>\r\n");
}

// ReadMail carries the number of the message last dealt with, and the reader looks for the next
// one above it. The default starts below message 1: with 0011.MSG waiting, it reads that message
// and returns ReadMail{1, ...}.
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
  // Empty when no key ended the prompt and the call itself ended there.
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
  // Pasted into a file name under MESSAGES, this would make "..\0011.MSG", one directory up. The
  // next line puts a message at just that spot, so a reader that used the number as it stands
  // would show it.
  rig.caller.CallerNumber = "..\\001";
  rig.home.Add("0011.MSG", MessageFile("002", "Ann Other", "Brass Bell", {"Still?"}));
  rig.Types("\r");
  EXPECT_EQ(rig.Run(kFromTheStart), NextScreen(call::MainMenu{}));
  EXPECT_THAT(rig.sent(), HasSubstr(kEndOfMailbox));
  // The file is still there after the scan, so it was not taken for a message and removed.
  EXPECT_TRUE(rig.home.Has("0011.MSG"));
}

}  // namespace
}  // namespace hgp::mail
