// Whole calls of the door in-process, from start-up to the way out, through each screen:
// the scan of the mailbox at log-on and on C, the menu again after a screen and the help
// screen, browsing, posting and deleting adverts, a hang-up at the menu, and the exit
// screen's goodbye.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "call/caller_record.hpp"
#include "support/call/door_home.hpp"
#include "support/call/message_files.hpp"
#include "support/startup/whole_call.hpp"

namespace hgp::startup {
namespace {

using call::CallerRecord;
using doorkit::ExitReason;
using testing::CallerNamed;
using testing::DoorHome;
using ::testing::HasSubstr;
using testing::kMenuPicture;
using testing::MessageFile;
using ::testing::Not;
using testing::WholeCall;

// Each search starts one character after the last match, so overlapping matches count too: aa is
// found twice in aaa.
size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// ---- The menu, its help, and the way out ----

TEST(MainMenu, VAndNoAreaChosenBringTheMenuBackFreshlyDrawn) {
  DoorHome home;
  home.Add("HGPAREAS.CFG", "For Sale\r\n");
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");  // the mail scan
  // Enter on an empty field chooses no area, which must lead straight back to the menu.
  call.AfterSeeing("1.41.").Caller("v").AfterSeeing("Select Area: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // The menu has been sent once before this prompt, so the search for the redrawn one has to start
  // here. The bytes looked for are the attribute reset, the clear and the cursor's move home,
  // directly followed by the picture.
  const size_t asked = call.sent().find("Select Area: ");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_NE(call.sent().find("\x1b[0m\x1b[2J\x1b[H" + std::string(testing::kMenuPicture), asked),
            std::string::npos);
}

TEST(HelpScreen, IsSentOverTheMenuAndEnterBringsTheMenuBack) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  // Two letters are typed into a field of one. The expected bytes show a single z, so the second
  // is dropped, and Enter is what ends the wait.
  call.AfterSeeing("1.41.").Caller("h").AfterSeeing("<help picture>").Caller("zz\r");
  call.AfterSeeing("1.41.").Caller("q");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  // No clear before the help picture; an invisible field of one waits for Enter.
  EXPECT_THAT(call.sent(), HasSubstr("1.41." + std::string(testing::kHelpPicture) +
                                     "\x1b[0m\x1b[30m \x1b[1Dz\x1b[1m\x1b[32m\x1b[44m\r\n"));
  // Once after the mail scan and once after the help; no further redraw may slip in.
  EXPECT_EQ(Count(call.sent(), "<menu picture>"), 2u);
}

TEST(MainMenu, ACallerWhoHangsUpAtTheMenuIsLetGoAtOnce) {
  DoorHome home;
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").DropCarrier();

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kCarrierLost);
  // The bound covers the whole call from log-on, so no long pause or wait for a key may follow the
  // lost carrier.
  EXPECT_LT(call.ElapsedSeconds(), 5.0);
}

// The bytes from the exit picture to the goodbye are compared as one run, so nothing may be sent
// in between. The pause is measured from the goodbye line to the end of the call: ticks are turned
// into seconds at 18.2 each second, and 0.9 leaves room for the rounding to whole ticks.
TEST(ExitScreen, ShowsItsPictureWaitsForEnterAndSaysGoodbye) {
  DoorHome home;
  home.Add("HGP-EXIT.ANS", testing::kExitPicture);
  platform::Files files = home.FilesIn();
  CallerRecord caller = CallerNamed("Jane Doe");
  WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");
  call.AfterSeeing("1.41.").Caller("q").AfterSeeing("Enter: ").Caller("\r");

  EXPECT_EQ(call.RunCall(caller, files), ExitReason::kNormal);
  const std::string sent = call.sent();
  const size_t exit = sent.find("\x1b[0m\x1b[2J\x1b[H<exit picture>");
  // Needed before the substr below, which throws when the position is npos.
  ASSERT_NE(exit, std::string::npos) << sent;
  EXPECT_THAT(
      sent.substr(exit),
      ::testing::StartsWith(
          "\x1b[0m\x1b[2J\x1b[H<exit picture>\r\nEnter: \x1b[30m \x1b[1D"
          "\x1b[37m\r\n\x1b[0m\x1b[2J\x1b[H"
          "\r\n Haggleport Version 1.41.\r\n\r\n Please Wait While The BBS Reloads...\r\n"));
  // One second's pause before the door is left.
  EXPECT_GE(call.ElapsedSeconds() - static_cast<double>(call.WaitedTicksWhenSent(
                                        " Please Wait While The BBS Reloads...")) /
                                        18.2,
            0.9);
}

// ---- Adverts ----

constexpr std::string_view kPrompt =
    "(R) Reply To Advert, (N) Next Advert, (D)elete Advert, (S/Q) Quit To Main Menu: ";
// The time stamp is part of the comparison, so this matches only while the test call's clock gives
// this very moment.
const std::string kLogLine = "Jane Doe 14:00:00 05-17-2024 User Attempted To Delete Advert.\r\n";

// The lines stand in a fixed order. The 002 after the alias is the poster's caller number, which
// decides the mailbox an answer goes to. The description must bring its own line endings.
std::string Advert(std::string_view item, std::string_view description) {
  return "05-01-2024\r\n1\r\nJOHN ROE\r\n002\r\n" + std::string(item) + "\r\n$5\r\n" +
         std::string(description);
}

// The adverts made here differ in nothing but the alias, so when one may be deleted and another
// may not, the alias must be what decides.
std::string AdvertBy(std::string_view alias) {
  return "05-01-2024\r\n3\r\n" + std::string(alias) + "\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n";
}

// A whole call: V, the area, and the browse stepping on through the screen loop.
TEST(BrowseCall, GoesThroughTheAreaInOrderAndOnAfterAnAnswer) {
  testing::DoorHome home;
  home.Add("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  // A file name holds the area and then the advert's number: _002_003.ADD is number 3 of area 2,
  // the second line of the area list. Number 7 follows directly, so the gap between them must not
  // end the browse.
  home.Add("ADDS/_002_003.ADD", Advert("Sofa", "Blue.\r\n"));
  home.Add("ADDS/_002_007.ADD", Advert("Lamp", "Works.\r\n"));
  home.Add("ADDS/_001_001.ADD", Advert("Boat", "Leaks.\r\n"));
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = testing::CallerNamed("Jane Doe");
  testing::WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");  // the mail scan
  call.AfterSeeing("1.41.").Caller("v").AfterSeeing("Select Area: ").Caller("2\r");
  // The first line of the answer holds text and the second is left empty, which ends the answer
  // and saves it.
  call.AfterSeeing(kPrompt).Caller("r").AfterSeeing("Line 01/10: ").Caller("Still there?\r");
  call.AfterSeeing("Line 02/10: ").Caller("\r");
  // One letter without Enter is enough to leave the end of the browse, unlike the mail scan's
  // prompt, which waits for Enter.
  call.AfterSeeing(kPrompt).Caller("n").AfterSeeing("Continue: ").Caller("z");
  call.AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(call.RunCall(caller, files), doorkit::ExitReason::kNormal);
  const std::string& sent = call.sent();
  // The positions of these four texts in what was sent stand for the order in which the caller saw
  // them; the comparisons below chain them together.
  const size_t three = sent.find("#3 <-- Advert ID Number.");
  const size_t answered = sent.find("Line 02/10: ");
  const size_t seven = sent.find("#7 <-- Advert ID Number.");
  const size_t end = sent.find("There Are No More Adverts");
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(three, answered);
  EXPECT_LT(answered, seven) << "the browse goes on after the advert answered";
  EXPECT_LT(seven, end);
  EXPECT_THAT(sent, Not(HasSubstr("Boat"))) << "another area's advert";
  EXPECT_NE(sent.find("<menu picture>", end), std::string::npos) << "back at the menu";
  // Mailbox 002, message 1: the poster's number from the advert followed by the first free message
  // number.
  EXPECT_TRUE(home.Has("MESSAGES/0021.MSG")) << "the answer, in the poster's mailbox";
}

TEST(DeleteCall, TheBrowsesDeleteGoesOnToTheNextAdvert) {
  testing::DoorHome home;
  home.Add("HGPAREAS.CFG", "For Sale\r\n");
  // The poster's alias is in capitals and the caller's name is not, yet she must count as the
  // poster.
  home.Add("ADDS/_001_002.ADD", AdvertBy("JANE DOE"));
  home.Add("ADDS/_001_005.ADD", AdvertBy("JOHN ROE"));
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = testing::CallerNamed("Jane Doe");
  testing::WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");  // the mail scan
  call.AfterSeeing("1.41.").Caller("v").AfterSeeing("Select Area: ").Caller("1\r");
  // The script waits for the advert's number before the prompt, so that d is typed at the advert
  // it is meant for. After the first delete the browse moves on by itself, with no N from the
  // caller.
  call.AfterSeeing("#2 <--").AfterSeeing("Menu: ").Caller("d").AfterSeeing("Advert Deleted!");
  call.AfterSeeing("#5 <--").AfterSeeing("Menu: ").Caller("d").AfterSeeing("Denied.");
  call.AfterSeeing("Continue: ").Caller("\r").AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(call.RunCall(caller, files), doorkit::ExitReason::kNormal);
  EXPECT_FALSE(home.Has("ADDS/_001_002.ADD"));
  EXPECT_TRUE(home.Has("ADDS/_001_005.ADD"));
  // The whole log is one line: the refused attempt is recorded, and deleting her own advert is
  // not.
  EXPECT_EQ(home.Contents("!BADPASS.LOG"), kLogLine);
}

// A disk that fills while the advert is written, in a whole call: the fatal-error screen
// with its number, no advert or part of one, and the call still ends in order.
TEST(PostAdvertCall, AFullDiskIsErrorCode61AndLeavesNoAdvert) {
  testing::DoorHome home;
  home.Add("HGPAREAS.CFG", "For Sale\r\n");
  // Jane Doe is registered beforehand, so log-on has no pair to append and the little room left is
  // there for the advert.
  home.Add("HGPUSERS.INF", "Jane Doe\r\n1\r\n");
  // The first description line alone is 40 characters, or 42 bytes with its ending, so an advert
  // cannot fit into 30.
  home.host().SetFreeSpace(30);
  platform::Files files = home.FilesIn();
  call::CallerRecord caller = testing::CallerNamed("Jane Doe");
  testing::WholeCall call;
  call.AfterSeeing("Press [ENTER] To Continue: ").Caller("\r");  // the mail scan
  call.AfterSeeing("1.41.").Caller("a").AfterSeeing("Select Area: ").Caller("1\r");
  call.AfterSeeing("Name Of Item...: ").Caller("Sofa\r").AfterSeeing("$").Caller("25\r");
  call.AfterSeeing("Line 01/10: ").Caller("A blue sofa with three seats, some wear.\r");
  // The empty second line ends the text and starts the write. The prompt that follows belongs to
  // the fatal-error screen.
  call.AfterSeeing("Line 02/10: ").Caller("\r").AfterSeeing("Press Enter To Continue: ");
  call.Caller("\r");
  EXPECT_EQ(call.RunCall(caller, files), doorkit::ExitReason::kNormal);
  EXPECT_THAT(call.sent(), HasSubstr("\r\nError Code: 61\r\n"));
  EXPECT_THAT(call.sent(), Not(HasSubstr("Saving Advert...")));
  std::vector<std::string> names;
  // The listing shows the whole directory, so a half-written file under some other name would be
  // noticed too.
  home.host().ListDirectory(home.PathOf("ADDS"), names);
  EXPECT_THAT(names, ::testing::IsEmpty());
  // An assertion, because back() may not be called on an empty list.
  ASSERT_FALSE(call.told_sysop().empty());
  EXPECT_THAT(call.told_sysop().back(), HasSubstr("fatal error 61"));
  EXPECT_THAT(call.told_sysop().back(), HasSubstr("_001_001.ADD"));
}

// ---- The scan of the mailbox at log-on ----

constexpr char kScanEnd[] = "Press [ENTER] To Continue: ";
// The end of the mailbox, in cyan, and its invisible field of one.
constexpr char kEndOfMailbox[] =
    "\r\nThere IS No Mail/No More Mail In Your Mail-Box.\r\n\r\n"
    "Press [ENTER] To Continue: \x1b[30m \x1b[1D";

// The pictures the reader sends, small enough to tell apart.
void AddReaderScreens(DoorHome& home) {
  home.Add("HGP-MSG2.ANS", "<message picture>\r\n");
  home.Add("HGP-LINE.ANS", "<rule>\r\n");
}

// A whole call of caller 001 (the first the registry numbers) on `home`, its mailbox
// as the test filled it.
struct MailCall {
  // Members are built in the order they are declared, so home must stay above files, which is made
  // from it. The screens, and the messages that tests add later, reach the home after files
  // exists; both are seen because they are there before Run.
  DoorHome home;
  platform::Files files = home.FilesIn();
  // Tests may change or replace this before Run, which hands it to the call only then.
  call::CallerRecord caller = CallerNamed("jane DOE");
  WholeCall call;
  MailCall() { AddReaderScreens(home); }
  ExitReason Run() { return call.RunCall(caller, files); }
};

TEST(MailScan, ACallerWithNoMailSeesTheEndOfTheMailboxThenTheMenu) {
  MailCall c;
  // The x is echoed in black, so it is in the bytes sent though not to be seen, and Enter ends the
  // field.
  c.call.AfterSeeing(kScanEnd).Caller("x\r").AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);
  // One unbroken run from the scan to the menu. The screen is cleared twice in a row, once on
  // leaving the scan and once when the menu is drawn.
  EXPECT_THAT(c.call.sent(),
              HasSubstr("\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait...\r\n" +
                        std::string(kEndOfMailbox) + "x\x1b[36m\r\n\x1b[0m\x1b[2J\x1b[H" +
                        "\x1b[0m\x1b[2J\x1b[H" + std::string(kMenuPicture)));
}

TEST(MailScan, CAtTheMenuScansTheMailboxAgainAndTheMenuComesBack) {
  MailCall c;
  c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("c");
  // Waiting for the scan's opening line first ties this Enter to the second scan, as the prompt is
  // the same in both.
  c.call.AfterSeeing("Scanning For Mail").AfterSeeing(kScanEnd).Caller("\r");
  c.call.AfterSeeing("1.41.").Caller("q");
  EXPECT_EQ(c.Run(), ExitReason::kNormal);
  const std::string& sent = c.call.sent();
  const std::string scan = "\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning For Mail, Please Wait...\r\n" +
                           std::string(kEndOfMailbox);
  const size_t menu = sent.find(kMenuPicture);
  // Searched from the first menu on, since the scan at log-on sent the same bytes before it.
  const size_t again = sent.find(scan, menu);
  ASSERT_NE(menu, std::string::npos) << sent;
  ASSERT_NE(again, std::string::npos) << "C starts the same scan as the log-on";
  EXPECT_NE(sent.find(kMenuPicture, again), std::string::npos) << "and ends at the menu";
  EXPECT_EQ(Count(sent, "Scanning For Mail, Please Wait..."), 2u);
}

// The file names join the caller's number 001 and the message number, so 0011 and 0013 are
// messages 1 and 3, and the missing 2 must not end the reading. N and D both remove the message
// just read.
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
  // This line has small letters where the one at log-on has capitals, which lets the test tell the
  // search after a message from the scan that opens the mailbox.
  const size_t rescan =
      sent.find("\x1b[0m\x1b[2J\x1b[H\x1b[36mScanning for mail, Please wait...\r\n", first);
  const size_t third = sent.find("Oak Table", rescan);
  const size_t end = sent.find(kEndOfMailbox, third);
  ASSERT_NE(first, std::string::npos) << sent;
  ASSERT_NE(rescan, std::string::npos) << sent;
  ASSERT_NE(third, std::string::npos) << sent;
  ASSERT_NE(end, std::string::npos) << sent;
  // The stretch between the third message and the end of the mailbox takes in what D brought
  // about, so the line must turn up there as well.
  EXPECT_THAT(sent.substr(third, end - third), HasSubstr("Scanning for mail, Please wait..."))
      << "the line comes again after D";
  // One for each message left behind; the opening scan is spelt differently and is not counted.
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
  // Two idle minutes against one minute left: the time runs out at the prompt before a key is
  // pressed. A message is removed by the caller's answer, not by being shown, so it must still be
  // whole.
  c.call.AfterSeeing("(N)ext Message: ").Idle(120);
  EXPECT_EQ(c.Run(), ExitReason::kTimeLimit);
  EXPECT_EQ(c.home.Contents("MESSAGES/0011.MSG"), message);
}

TEST(MailScan, TheMessagePromptSleepsUntilTheTimeFieldChangesWithoutSpinning) {
  // The same call with and without a minute's thought at the prompt: the door wakes for
  // the time field's next minute and nothing else; a spinning prompt would wait thousands
  // of times.
  uint64_t waits[2] = {};
  // The first round is the measure for the second. Both wait equally often for everything else in
  // the call, so the difference is what the idle minute adds.
  for (const double idle : {0.0, 60.0}) {
    MailCall c;
    c.home.Add("MESSAGES/0011.MSG", MessageFile("002", "Ann Other", "Brass Bell", {"Still?"}));
    c.call.AfterSeeing("(N)ext Message: ").Idle(idle).Caller("n");
    c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
    EXPECT_EQ(c.Run(), ExitReason::kNormal);
    // The comparison gives 0 for the round without idling and 1 for the other, which picks the
    // slot.
    waits[idle > 0] = c.call.waits();
  }
  // At least one wake-up proves that the time field was brought up to date during the minute; the
  // upper bound of 3 leaves a little slack without letting a polling loop pass.
  EXPECT_GE(waits[1] - waits[0], 1u);
  EXPECT_LE(waits[1] - waits[0], 3u);
}

// R keeps the message until the answer is saved: an answer abandoned, refused or cut off
// by a hang-up leaves it in the mailbox, to be shown at the next reading.
TEST(MailScan, AnAnswerNotSavedLeavesTheMessageForTheNextReading) {
  struct Case {
    const char* what;
    // Goes into the message as its sender's number. The value 2 x is no usable number, so no
    // mailbox can be made from it and the answer is refused.
    std::string sender_number;
    // The part of the script that follows R, since the three cases part ways there.
    std::function<void(WholeCall&)> at_the_answer;
    ExitReason ended;
  };
  const Case cases[] = {
      {"abandoned", "002",
       [](WholeCall& call) {
         // An empty first line gives the answer up, and the caller lands at the menu without being
         // shown the second message.
         call.AfterSeeing("Line 01/10: ").Caller("\r").AfterSeeing("1.41.").Caller("q");
       },
       ExitReason::kNormal},
      {"refused", "2 x",
       [](WholeCall& call) {
         // A refused answer keeps the reader going: the next message comes up, and n takes the
         // caller on to the end of the mailbox.
         call.AfterSeeing("Oak Table").AfterSeeing("(N)ext Message: ").Caller("n");
         call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
       },
       ExitReason::kNormal},
      {"hung up", "002",
       [](WholeCall& call) {
         // One line has been typed when the carrier drops. It must not be saved as a finished
         // answer.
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
    // Added to the same script after the r and before Run, which plays the two parts as one.
    c.at_the_answer(m.call);
    EXPECT_EQ(m.Run(), c.ended) << c.what;
    ASSERT_TRUE(m.home.Has("MESSAGES/0011.MSG")) << c.what;
    EXPECT_EQ(m.home.Contents("MESSAGES/0011.MSG"), message) << c.what;
    // This is where an answer to caller 002 would have gone, as the first message in that mailbox.
    EXPECT_FALSE(m.home.Has("MESSAGES/0021.MSG")) << c.what << ": nothing written";
    EXPECT_EQ(Count(m.call.sent(), "Brass Bell"), 1u) << c.what << ": not again in this reading";
  }
}

// The answer is signed with the alias, written Jane although it was set in capitals, while the
// subject goes back exactly as it came, brass BELL. Saving it takes the place of N or D: message 1
// is gone afterwards, as is message 3, which was left with n.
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
  // Cut from the echoed answer to the next message's subject, so the scanning lines elsewhere in
  // the call do not count.
  EXPECT_THAT(sent.substr(answered, sent.find("Oak Table") - answered), Not(HasSubstr("Scanning")));
  EXPECT_FALSE(c.home.Has("MESSAGES/0011.MSG"));
  EXPECT_FALSE(c.home.Has("MESSAGES/0013.MSG"));
}

// Joined without a mark, number 100 with message 11 and number 1001 with message 1 would both give
// 10011. The hyphen in the four-digit caller's file name keeps them apart, and the test puts both
// files in one home to see that neither caller is shown the other's.
TEST(MailScan, Callers100And1001EachSeeOnlyTheirOwnMail) {
  struct Reader {
    const char* name;
    const char* subject;  // of the one message the caller must see
  };
  for (const Reader& reader :
       {Reader{"Ann Hundred", "For caller 100"}, Reader{"Bob Thousand", "For caller 1001"}}) {
    MailCall c;
    c.caller = CallerNamed(reader.name);
    // Both callers are already registered, so they come in as 100 and 1001 instead of being
    // numbered anew.
    c.home.Add("HGPUSERS.INF", "Ann Hundred\r\n100\r\nBob Thousand\r\n1001\r\n");
    // Message 11 of caller 100, and message 1 of caller 1001.
    c.home.Add("MESSAGES/10011.MSG", MessageFile("002", "Cy", "For caller 100", {"Hello, 100."}));
    c.home.Add("MESSAGES/1001-1.MSG", MessageFile("002", "Cy", "For caller 1001", {"Hi, 1001."}));
    c.call.AfterSeeing("(N)ext Message: ").Caller("n");
    c.call.AfterSeeing(kScanEnd).Caller("\r").AfterSeeing("1.41.").Caller("q");
    EXPECT_EQ(c.Run(), ExitReason::kNormal) << reader.name;
    // The label stands once in a message's heading, so a count of 1 means that one message was
    // shown; the next check makes sure it was the right one.
    EXPECT_EQ(Count(c.call.sent(), "About..: "), 1u) << reader.name;
    EXPECT_THAT(c.call.sent(),
                HasSubstr(std::string("About..: \x1b[0m\x1b[37m") + reader.subject + "\r\n"))
        << reader.name;
  }
}

}  // namespace
}  // namespace hgp::startup
