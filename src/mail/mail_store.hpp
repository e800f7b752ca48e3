// The mail directory MESSAGES under the door's home: one small text file a message,
// named from the recipient's caller number and the message number, so a caller's
// mailbox is the files named from their number. Nodes share it: a message is created
// whole under a name nobody has, and nothing here prints.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace hgp::mail {

inline constexpr int kTextLines = 10;
// The reader looks at message numbers 1 to this; a writer may go beyond.
inline constexpr int kLastReadMessage = 51;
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

 private:
  explicit Mailbox(std::string number) : number_(std::move(number)) {}
  std::string number_;
};

class MailStore {
 public:
  // The store of the home `door_path` (DoorPath, as the configuration gives it).
  MailStore(platform::Files& files, std::string_view door_path);

  // The message file's path as the door's file services take it.
  std::string PathOf(const Mailbox& mailbox, int message_number) const;

  // The lowest number from `from` on whose file is absent; an empty file counts as
  // absent and is removed. Past kHighestMessageNumber, error 6 (overflow).
  int NextFreeNumber(const Mailbox& mailbox, int from = 1);
  // Stores `message` under the recipient's lowest free number and answers it. The file
  // is created whole or not at all; when another node takes the number first, the next
  // free one is tried. Line breaks inside a line are dropped, so every file keeps its
  // thirteen lines.
  int Deliver(const Mailbox& mailbox, const MailMessage& message);

  // The first message after number `after` that is there and not empty, up to number
  // kLastReadMessage; empty files on the way are removed.
  std::optional<int> NextMessage(const Mailbox& mailbox, int after);
  // Lines 1 to 4 as far as the file goes (the rest empty), then text lines up to ten or
  // the end of the file.
  MailMessage Read(const Mailbox& mailbox, int message_number);
  // Removes the message; one already gone (its reader on another node was first) is
  // not an error.
  void Remove(const Mailbox& mailbox, int message_number);

 private:
  platform::Files& files_;
  std::string directory_;  // "DoorPath\MESSAGES\", ahead of every file name
};

}  // namespace hgp::mail
