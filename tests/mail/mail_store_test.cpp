// The mail store: the names of message files, the numbers a new message takes, the
// mailbox scan's numbers, and the thirteen lines as they are written and read back.
#include "mail/mail_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/linux_file_system.hpp"
#include "support/call/door_home.hpp"
#include "support/call/message_files.hpp"
#include "support/platform/child_process.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::mail {
namespace {

using testing::DoorHome;
using testing::MessageFile;

// Checks the store mostly through an in-memory home, where messages are laid down as raw bytes or
// delivered by the store, then compared as bytes in MESSAGES, as fields read back, or as the
// numbers a reading gives. The fixture's helpers share one home, one set of files and one store,
// so steps within a test build on each other and their order matters. The name tests touch no
// files at all. One test leaves memory for a real Linux directory, where sixteen processes compete
// for numbers, and the last one counts listings and reads.
constexpr char kDoorPath[] = "/SRV/BBS/HGPORT";

// Throws for a number that names no mailbox, so a mistake in a test shows up as its own error
// instead of an empty optional being dereferenced.
Mailbox MailboxOf(std::string_view number) {
  std::optional<Mailbox> mailbox = Mailbox::Of(number);
  if (!mailbox) throw std::invalid_argument(std::string(number) + " names no mailbox");
  return *mailbox;
}

// The sender is fixed as Jane Doe, and the expected files below rely on that. Lines are stored by
// index with no bounds check, so pass no more than the message's text holds; those not given stay
// empty.
MailMessage MessageFrom(std::string number, std::string subject,
                        std::vector<std::string> lines = {"Is it still for sale?"}) {
  MailMessage message;
  message.sender_number = std::move(number);
  message.sender = "Jane Doe";
  message.subject = std::move(subject);
  for (size_t i = 0; i < lines.size(); ++i) message.text[i] = lines[i];
  return message;
}

class MailStoreTest : public ::testing::Test {
 protected:
  std::string Message(std::string_view name) { return "MESSAGES/" + std::string(name); }
  void AddMessage(std::string_view name, std::string_view bytes) {
    home_.Add(Message(name), bytes);
  }
  // Every file in MESSAGES (no temporary may be left there).
  std::vector<std::string> MessageNames() {
    std::vector<std::string> names;
    EXPECT_EQ(home_.host().ListDirectory(home_.PathOf("MESSAGES"), names), 0);
    // Sorted so that a test can compare the whole list without depending on the order in which the
    // directory gives its entries.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The numbers a whole reading is shown, each message left as it is shown.
  std::vector<int> Scan(const Mailbox& mailbox) {
    std::vector<int> numbers;
    call::RecordWalk walk;
    while (std::optional<StoredMessage> message = store_.Next(mailbox, walk)) {
      numbers.push_back(message->number);
      // The file stays where it is, so Pass tells the walk this number is dealt with before
      // MESSAGES is listed again at the end of the reading.
      walk.Pass(message->number);
    }
    return numbers;
  }
  // Reads one message directly, without a walk: the listing entry a reading would have found is
  // put together from the number and its file name.
  std::optional<StoredMessage> Stored(const Mailbox& mailbox, int number) {
    return store_.Read(mailbox, {number, mailbox.FileName(number)});
  }
  // For tests where the message must be there: a missing one throws, so it can't be taken for a
  // message with empty fields.
  MailMessage Read(const Mailbox& mailbox, int number) {
    const std::optional<StoredMessage> message = Stored(mailbox, number);
    if (!message) throw std::invalid_argument("no message " + std::to_string(number));
    return message->message;
  }

  // These three must stay in this order: files_ is made from home_ and store_ from files_, and
  // members are initialised as declared and destroyed in reverse.
  DoorHome home_;
  platform::Files files_ = home_.FilesIn();
  MailStore store_{files_, kDoorPath};
};

// ---- Names ----

struct NameCase {
  std::string caller_number;
  int message;
  std::string file;
};

// A caller's number is padded to three digits and the message number follows without padding, so 5
// and 12 give 00512.MSG. Leading zeros are dropped first, which is why 0005 still gives 005 and
// not a longer prefix.
TEST(MailboxNames, JoinTheNumbersAndKeepThreeDigitMailboxesAsTheyWere) {
  const NameCase cases[] = {
      {"005", 1, "0051.MSG"},
      {"005", 12, "00512.MSG"},
      {"123", 3, "1233.MSG"},
      {"100", 11, "10011.MSG"},
      // Any way of writing the same number names the same mailbox.
      {"5", 1, "0051.MSG"},
      {"0005", 1, "0051.MSG"},
      {"00123", 3, "1233.MSG"},
      // From 1000 on, a hyphen keeps the two numbers apart.
      {"1001", 1, "1001-1.MSG"},
      {"01001", 1, "1001-1.MSG"},
      {"32767", 51, "32767-51.MSG"},
      {"99999", 2, "99999-2.MSG"},
  };
  for (const NameCase& c : cases) {
    const std::optional<Mailbox> mailbox = Mailbox::Of(c.caller_number);
    // Ends the test here on an empty result, since the next line dereferences it.
    ASSERT_TRUE(mailbox.has_value()) << c.caller_number;
    EXPECT_EQ(mailbox->FileName(c.message), c.file) << c.caller_number << " / " << c.message;
  }
}

// NumberOf accepts just the names FileName would give, apart from letter case. For mailbox 005,
// 00501.MSG leaves "01", which has a leading zero, 0050.MSG leaves 0 and 005.MSG leaves nothing,
// so none is a message. The highest number is 32767; 32768 is refused.
TEST(MailboxNames, ANameIsReadBackAsItsNumberInAnyCaseAndOnlyForItsOwnMailbox) {
  struct Case {
    const char* mailbox;
    const char* file;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"005", "0051.MSG", 1},
      {"005", "00512.msg", 12},
      {"100", "10011.MSG", 11},
      {"1001", "1001-1.MSG", 1},
      {"100", "1001-1.MSG", std::nullopt},  // caller 1001's
      {"1001", "10011.MSG", std::nullopt},  // caller 100's
      {"005", "00501.MSG", std::nullopt},   // written 0051.MSG
      {"005", "0050.MSG", std::nullopt},
      {"005", "005.MSG", std::nullopt},
      {"005", "00532768.MSG", std::nullopt},
      {"005", "00532767.MSG", 32767},
      {"005", "0051.MSG.tmp", std::nullopt},
      {"005", "0061.MSG", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MailboxOf(c.mailbox).NumberOf(c.file), c.number) << c.mailbox << " " << c.file;
  }
}

// The number becomes part of a file name, so signs, blanks, line endings and path parts are
// refused, not trimmed away. 000001 fails on its length alone, though its value is 1.
TEST(MailboxNames, OnlyOneToFiveDigitsNameAMailbox) {
  for (const char* number : {"", "123456", "000001", "12a", "-1", "+12", " 12", "12 ", "1 2",
                             "..\\001", "../001", "001\r", "0x1F", "\xb9\xb2"}) {
    EXPECT_FALSE(Mailbox::Of(number).has_value()) << ::testing::PrintToString(number);
  }
}

TEST_F(MailStoreTest, MailboxesOfCallers100And1001NeverMix) {
  // Eleven messages for caller 100 (the eleventh is 10011.MSG), one for caller 1001:
  // joined without a separator both would be 10011.MSG.
  for (int i = 1; i <= 11; ++i) store_.Deliver(MailboxOf("100"), MessageFrom("002", "For 100"));
  store_.Deliver(MailboxOf("1001"), MessageFrom("003", "For 1001"));

  // The same directory also holds 1001-1.MSG, which begins with 100 too; what follows that prefix
  // is "1-1", no number, so this reading passes it by.
  EXPECT_EQ(Scan(MailboxOf("100")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(Read(MailboxOf("100"), n).subject, "For 100");
  EXPECT_EQ(Scan(MailboxOf("1001")), std::vector<int>{1});
  EXPECT_EQ(Read(MailboxOf("1001"), 1).subject, "For 1001");
  EXPECT_TRUE(home_.Has(Message("10011.MSG")));
  EXPECT_TRUE(home_.Has(Message("1001-1.MSG")));
  // Caller 100 leaving message 11 leaves caller 1001's message alone.
  EXPECT_EQ(store_.Remove(MailboxOf("100"), *Stored(MailboxOf("100"), 11)), Removal::kRemoved);
  EXPECT_EQ(Scan(MailboxOf("1001")), std::vector<int>{1});
}

// ---- Writing ----

TEST_F(MailStoreTest, ANewMessageTakesTheLowestFreeNumber) {
  AddMessage("0051.MSG", MessageFile("001", "Ann", "One", {"a"}));
  AddMessage("0053.MSG", MessageFile("001", "Ann", "Three", {"c"}));
  // Number 2 fills the gap between the two files. With 1, 2 and 3 then in use, the same message
  // sent again goes to 4.
  EXPECT_EQ(store_.Deliver(MailboxOf("005"), MessageFrom("001", "Sofa, Large")), 2);
  EXPECT_EQ(store_.Deliver(MailboxOf("005"), MessageFrom("001", "Sofa, Large")), 4);
  EXPECT_EQ(home_.Contents(Message("0052.MSG")),
            MessageFile("001", "Jane Doe", "Sofa, Large", {"Is it still for sale?"}));
  EXPECT_EQ(MessageNames(),
            (std::vector<std::string>{"0051.MSG", "0052.MSG", "0053.MSG", "0054.MSG"}));
}

TEST_F(MailStoreTest, AMessageIsThirteenLinesItsUnusedTextLinesEmpty) {
  store_.Deliver(MailboxOf("001"), MessageFrom("002", "Brass Bell", {"Still there?", "Call me."}));
  // Three heading lines, two text lines and eight empty ones make the thirteen, each ended by CR
  // LF, the unused ones too.
  EXPECT_EQ(home_.Contents(Message("0011.MSG")),
            "002\r\nJane Doe\r\nBrass Bell\r\nStill there?\r\nCall me.\r\n"
            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(MailStoreTest, LineBreaksInsideALineAreDroppedSoTheRecordKeepsItsShape) {
  // A CR or LF kept inside a field would end its line early and push every later field down by
  // one. Each is dropped wherever it stands, with nothing put in its place, so the sender set
  // below becomes JaneDoe.
  MailMessage message = MessageFrom("002\r\n", "Sofa\r, Large\n", {"one\ntwo", "three\r"});
  message.sender = "Jane\r\nDoe";
  store_.Deliver(MailboxOf("001"), message);
  EXPECT_EQ(home_.Contents(Message("0011.MSG")),
            MessageFile("002", "JaneDoe", "Sofa, Large", {"onetwo", "three"}));
  // Reading it back shows that the second text line is still the second: the break inside
  // "one\ntwo" has not moved it.
  EXPECT_EQ(Read(MailboxOf("001"), 1).text[1], "three");
}

TEST_F(MailStoreTest, AnEmptyFileCountsAsNoMessageAndItsNumberIsTakenOnceItIsMet) {
  AddMessage("0011.MSG", "");
  // The number is chosen from file names alone, so the empty 0011.MSG still holds number 1 at this
  // point.
  EXPECT_EQ(store_.NextFreeNumber(MailboxOf("001")), 2) << "a writer opens no file to look";
  // This reading does the clearing, so it has to come before the delivery below; without it the
  // new message would get number 2.
  EXPECT_EQ(Scan(MailboxOf("001")), std::vector<int>{});
  EXPECT_FALSE(home_.Has(Message("0011.MSG"))) << "removed when the reading met it";
  EXPECT_EQ(store_.Deliver(MailboxOf("001"), MessageFrom("002", "Bell")), 1);
  EXPECT_EQ(Read(MailboxOf("001"), 1).subject, "Bell");
}

TEST_F(MailStoreTest, AFailedWriteLeavesNoPartOfTheMessage) {
  struct Case {
    const char* what;
    // Ten bytes can't hold even the first two lines of the message. The other case has a megabyte
    // free, so the read-only directory is the one thing that can stop it.
    uint64_t free_space;
    bool read_only;
    int number;
  };
  for (const Case& c :
       {Case{"a full disk", 10, false, platform::kDiskFull},
        Case{"a directory the door may not write", 1 << 20, true, platform::kPermissionDenied}}) {
    // A new home for each case, so that the limits set for one don't carry over to the next.
    DoorHome home;
    platform::Files files = home.FilesIn();
    home.host().SetFreeSpace(c.free_space);
    home.host().SetReadOnly(home.PathOf("MESSAGES"), c.read_only);
    try {
      MailStore(files, kDoorPath).Deliver(MailboxOf("001"), MessageFrom("002", "Bell"));
      // Reached only if Deliver returns normally, which would mean the failed write went
      // unreported to the caller.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::DoorError& error) {
      EXPECT_EQ(error.number(), c.number) << c.what;
    }
    std::vector<std::string> names;
    home.host().ListDirectory(home.PathOf("MESSAGES"), names);
    // An empty list rules out a temporary as well as a cut-off message under its final name.
    EXPECT_EQ(names, std::vector<std::string>{}) << c.what;
  }
}

// ---- Scanning and reading ----

// Nothing saved is left unseen: a reading goes on past 51 to every message there.
TEST_F(MailStoreTest, AReadingGoesOnPast51ToEveryMessage) {
  for (int n : {3, 51, 52, 60, 32767}) {
    AddMessage("001" + std::to_string(n) + ".MSG", MessageFile("002", "Ann", "Bell", {"x"}));
  }
  // The order is by number, not by name: sorted as text, 00132767.MSG would come before 00151.MSG.
  EXPECT_EQ(Scan(MailboxOf("001")), (std::vector<int>{3, 51, 52, 60, 32767}));
}

// A directory, a FIFO or a device under a message's name is no message: skipped and
// told, never an error that would end every log-on of the caller.
TEST_F(MailStoreTest, EntriesThatAreNoRegularFileAreSkippedAndTold) {
  std::vector<std::string> strays;
  // The callback receives the path of each entry skipped. It holds strays by reference, so strays
  // is declared before the store and outlives it.
  MailStore store(files_, kDoorPath, [&](const std::string& path) { strays.push_back(path); });
  home_.host().AddDirectory(home_.PathOf("MESSAGES/0011.MSG"));
  home_.host().AddOther(home_.PathOf("MESSAGES/0012.MSG"));
  AddMessage("0013.MSG", MessageFile("002", "Ann", "Bell", {"x"}));
  call::RecordWalk walk;
  // A single call goes past both strays and returns the first real message, so the caller of Next
  // never has to deal with them.
  const std::optional<StoredMessage> first = store.Next(MailboxOf("001"), walk);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->number, 3);
  // Compared as sets, because neither the order of the reports nor a repeated one matters here.
  EXPECT_EQ(std::set<std::string>(strays.begin(), strays.end()),
            (std::set<std::string>{home_.PathOf("MESSAGES/0011.MSG"),
                                   home_.PathOf("MESSAGES/0012.MSG")}));
  EXPECT_EQ(store.Deliver(MailboxOf("001"), MessageFrom("002", "Bell")), 4)
      << "their numbers are not free either";
}

struct ReadCase {
  const char* what;
  std::string bytes;
  MailMessage read;
};

// Fields the file doesn't reach come back empty, and a last line with no ending still counts. CR
// LF and a lone LF both end a line.
TEST_F(MailStoreTest, AFileIsReadAsFarAsItGoesAndNoFurtherThanTenTextLines) {
  std::string fifteen_lines = "002\r\nAnn\r\nBell\r\n";
  for (int i = 1; i <= 12; ++i) fifteen_lines += "line " + std::to_string(i) + "\r\n";
  const ReadCase cases[] = {
      {"the first line only, without its ending", "002", {"002", "", "", {}}},
      {"three lines", "002\r\nAnn\r\nBell\r\n", {"002", "Ann", "Bell", {}}},
      {"one text line, LF endings", "002\nAnn\nBell\nHello\n", {"002", "Ann", "Bell", {"Hello"}}},
      {"twelve text lines",
       fifteen_lines,
       {"002",
        "Ann",
        "Bell",
        {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9",
         "line 10"}}},
  };
  for (const ReadCase& c : cases) {
    // Each case reuses the one file name, so a store that kept the result of an earlier read would
    // fail from the second case on.
    AddMessage("0011.MSG", c.bytes);
    EXPECT_EQ(Read(MailboxOf("001"), 1), c.read) << c.what;
  }
}

// The one removal: the message goes only while its file holds what was read of it. One
// already gone (the same caller's reading on another node was first) is no failure, and
// a new message under its number since is left for the reading.
TEST_F(MailStoreTest, AMessageIsRemovedOnlyWhileItHoldsWhatWasRead) {
  AddMessage("0011.MSG", MessageFile("002", "Ann", "Bell", {"x"}));
  // Taken as a copy, so it still says what was read after the file has gone; all three removals
  // below are judged against it.
  const StoredMessage read = *Stored(MailboxOf("001"), 1);
  EXPECT_EQ(store_.Remove(MailboxOf("001"), read), Removal::kRemoved);
  EXPECT_FALSE(home_.Has(Message("0011.MSG")));
  EXPECT_EQ(store_.Remove(MailboxOf("001"), read), Removal::kGone);
  const std::string newer = MessageFile("003", "Bob", "Oak Table", {"y"});
  AddMessage("0011.MSG", newer);
  // The number and name match, but the bytes are those of Bob's message, so it must stay.
  EXPECT_EQ(store_.Remove(MailboxOf("001"), read), Removal::kChanged);
  EXPECT_EQ(home_.Contents(Message("0011.MSG")), newer);
  EXPECT_EQ(MessageNames(), std::vector<std::string>{"0011.MSG"}) << "no temporary left";
}

// ---- Nodes at once, on the real file system ----

TEST(MailStoreOnLinux, NodesWritingToOneMailboxAtOnceGetANumberEach) {
  testing::TestHost host(testing::HostKind::kLinux);
  host.AddDirectory("HOME/MESSAGES");
  constexpr int kNodes = 16;
  constexpr int kEach = 10;
  const std::vector<int> statuses = testing::RunInChildrenAtOnce(kNodes, [&](int node) {
    platform::LinuxFileSystem linux_host;
    // Each child builds its own file system, files and store, so the processes have nothing in
    // common but the directory, as separate nodes do.
    platform::Files files(linux_host, {}, host.root());
    MailStore store(files, host.root() + "/HOME");
    for (int i = 0; i < kEach; ++i) {
      // Node and turn together make every subject different, which lets the check at the end tell
      // a lost or doubled message from a whole set.
      store.Deliver(MailboxOf("001"), MessageFrom("002", "node " + std::to_string(node) +
                                                             " message " + std::to_string(i)));
    }
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(kNodes, 0));
  std::vector<std::string> names;
  ASSERT_EQ(host.file_system().ListDirectory(host.HostPathOf("HOME/MESSAGES"), names), 0);
  std::set<std::string> expected_names, messages;
  // 16 nodes with 10 messages each make 160. Nothing is removed meanwhile, so taking the lowest
  // free number must leave 1 to 160 without a gap.
  for (int n = 1; n <= kNodes * kEach; ++n)
    expected_names.insert("001" + std::to_string(n) + ".MSG");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected_names)
      << "every number once, and no temporary left";
  for (const std::string& name : names) {
    const std::string bytes = host.Contents("HOME/MESSAGES/" + name);
    // Equal files would fall together in this set, so its size is the number of different
    // messages.
    messages.insert(bytes);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 13) << name << " is whole";
  }
  EXPECT_EQ(messages.size(), static_cast<size_t>(kNodes * kEach)) << "none written twice";
}

// A reading lists MESSAGES once as it begins and once more at its end, however many
// messages it shows and however many other callers' files the directory holds, and
// reads each message it shows once; a delivery lists once and reads nothing.
TEST_F(MailStoreTest, AReadingListsTheDirectoryTwiceAndADeliveryOnce) {
  for (int n = 1; n <= 30; ++n) {
    AddMessage("001" + std::to_string(n) + ".MSG", MessageFile("002", "Ann", "Bell", {"x"}));
  }
  // 299 other mailboxes with one message each, so that a reading which opened or listed anything
  // on their account would show in the counts.
  for (int caller = 2; caller <= 300; ++caller) {
    AddMessage(MailboxOf(std::to_string(caller)).FileName(1),
               MessageFile("002", "Ann", "B", {"x"}));
  }
  testing::MemoryFileSystem& host = home_.host();
  // The counters run from the making of the host, so the checks below compare against their values
  // here.
  const uint64_t reads = host.Asked(testing::FileOperation::kReadFile);
  const uint64_t listings = host.Asked(testing::FileOperation::kListDirectory);
  EXPECT_EQ(Scan(MailboxOf("001")).size(), 30u);
  EXPECT_EQ(host.Asked(testing::FileOperation::kListDirectory) - listings, 2u);
  // One read for each of the 30 messages shown; the other callers' files are ruled out by name,
  // without being opened.
  EXPECT_EQ(host.Asked(testing::FileOperation::kReadFile) - reads, 30u);
  EXPECT_EQ(store_.Deliver(MailboxOf("001"), MessageFrom("002", "Bell")), 31);
  // Still counted from the start of the reading: its two listings and the delivery's one. The
  // reads stay at 30, as the free number, 31, is found from names alone.
  EXPECT_EQ(host.Asked(testing::FileOperation::kListDirectory) - listings, 3u);
  EXPECT_EQ(host.Asked(testing::FileOperation::kReadFile) - reads, 30u);
}

}  // namespace
}  // namespace hgp::mail
