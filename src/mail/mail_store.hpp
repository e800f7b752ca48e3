// The mail directory MESSAGES under the door's home: one small text file a message,
// named from the recipient's caller number and the message number, so a caller's
// mailbox is the files named from their number. Every other part of the door (the
// screens, the sysop's tools) reads and changes messages only through here. Nodes share
// it: a message is created whole under a name nobody has, one listed but gone by the
// time it is read is skipped as if it had never been there, and one is removed only
// while it still holds what was read. Nothing here prints.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call/record_numbers.hpp"
#include "call/record_walk.hpp"
#include "platform/files/files.hpp"
#include "platform/files/record_directory.hpp"

namespace hgp::mail {

inline constexpr int kTextLines = 10;
// Message numbers are signed 16-bit.
inline constexpr int kHighestMessageNumber = 32767;

// The thirteen lines of a message file, in order.
struct MailMessage {
  std::string sender_number;                 // line 1: where an answer to it goes
  std::string sender;                        // line 2: "From...: "
  std::string subject;                       // line 3: "About..: "
  std::array<std::string, kTextLines> text;  // lines 4 to 13; those not entered empty
  bool operator==(const MailMessage&) const = default;
};

// A caller number fit to name message files: one to five digits and nothing else (a
// number read from a file another node or a hand edit wrote may be anything).
class Mailbox {
 public:
  // Nothing when `caller_number` is not one to five digits.
  static std::optional<Mailbox> Of(std::string_view caller_number);

  // The number as it names files: below 1000 three digits with leading zeros (7, 007
  // and 0007 are all 007), from 1000 on without them.
  const std::string& number() const { return number_; }

  // The recipient's number and the message number joined with no separator (0051.MSG,
  // 00512.MSG), as mailboxes have always been named. That is unambiguous only while
  // numbers have three digits; from caller 1000 on a hyphen comes between (10011.MSG is
  // message 11 of caller 100, 1001-1.MSG message 1 of caller 1001), and no name with a
  // hyphen belongs to a three-digit mailbox.
  std::string FileName(int message_number) const;
  // The message number a file of this mailbox is named for, its letters in any case
  // (0051.msg is message 1 of caller 005); nothing for any other name, another
  // mailbox's included.
  std::optional<int> NumberOf(std::string_view file) const;

 private:
  explicit Mailbox(std::string number) : number_(std::move(number)) {}
  std::string number_;
};

// A message as a listing names it: its number and its file's name as the host spells it.
using ListedMessage = call::RecordWalk::Listed;
using Removal = platform::RecordDirectory::Removal;

// One message's file as it was read.
struct StoredMessage {
  int number = 0;
  std::string file;   // its name in MESSAGES
  std::string bytes;  // as read: what Remove is given back, so it removes this message only
  MailMessage message;
};

class MailStore {
 public:
  // Told the host path of an entry named like a message that is no regular file (a
  // directory, a FIFO, a device, a symbolic link): it is skipped as no message, and left.
  using StrayEntry = std::function<void(const std::string& host_path)>;

  // The store of the home `door_path` (DoorPath, as the configuration gives it).
  MailStore(platform::Files& files, std::string_view door_path, StrayEntry stray = {});

  // The mailbox's messages in one listing of MESSAGES, rising numbers. Entries that are
  // no regular file are left out (and told to StrayEntry); what the listing cannot tell
  // apart is left for the read to find. Old temporaries are cleared on the way
  // (RecordDirectory::List).
  std::vector<ListedMessage> List(const Mailbox& mailbox);

  // The lowest number from 1 on that the listing does not hold. Past
  // kHighestMessageNumber, error 6 (overflow).
  int NextFreeNumber(const Mailbox& mailbox);
  // Stores `message` under the recipient's lowest free number and answers it. The file
  // is created whole or not at all; when another node takes the number first, the
  // mailbox is listed again and the next free one taken. Line breaks inside a line are
  // dropped, so every file keeps its thirteen lines.
  int Deliver(const Mailbox& mailbox, const MailMessage& message);

  // The message as its file is now; nothing when the file is gone, empty (it is removed,
  // as the empty file it is counts as no message) or no regular file (told to
  // StrayEntry). Lines 1 to 4 as far as the file goes (the rest empty), then text lines
  // up to ten or the end of the file.
  std::optional<StoredMessage> Read(const Mailbox& mailbox, const ListedMessage& listed);

  // The next message of a reading: the walk's next number whose file is a message now.
  // The mailbox is listed when the walk begins or runs out, and again when the file
  // chosen is gone, empty or no regular file (the number of the last two is passed; a
  // message saved later under the number of one gone is new mail). The number of a
  // message found is left to the reader to pass while it is on screen. Nothing once a
  // listing holds no number the walk has not passed.
  std::optional<StoredMessage> Next(const Mailbox& mailbox, call::RecordWalk& walk);

  // The one way a message leaves MESSAGES: its file is removed only while it still
  // holds `message.bytes`. kChanged when another message has its number by now (a new
  // one: left for the reader), kGone when nothing has (the same caller's reading on
  // another node was first).
  Removal Remove(const Mailbox& mailbox, const StoredMessage& message);

 private:
  // A listing with the numbers of what is named like a record and is none: they are no
  // more free than the records'.
  using Listing = call::TakenNumbers;
  Listing ListAll(const Mailbox& mailbox);
  using Found = platform::RecordDirectory::Found;
  std::optional<StoredMessage> Read(const Mailbox& mailbox, const ListedMessage& listed,
                                    Found& found);
  // Saves bytes read from a message of `mailbox` under its lowest free number.
  int DeliverBytes(const Mailbox& mailbox, std::string_view bytes);

  platform::RecordDirectory directory_;
  StrayEntry stray_;
};

}  // namespace hgp::mail
