/*
 * Keeps each message as a small CRLF text file in MESSAGES and finds a mailbox's messages by their
 * file names alone. Mailbox turns a caller number into a name prefix and back; ListAll feeds that
 * to the directory listing, and the numbers it yields drive both delivery and reading. No lock is
 * taken: nodes share the directory, so delivery tries to create a file and lists again when it
 * fails, while removal compares the file with the bytes read earlier. A StoredMessage therefore
 * has to carry those raw bytes unaltered from Read to Remove.
 */
#include "mail/mail_store.hpp"

#include <algorithm>
#include <string>

#include "call/record_numbers.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::mail {

namespace {

constexpr size_t kLongestCallerNumber = 5;  // 32767, the registry's highest
// Far beyond the thirteen lines a message holds; what lies past it is never read.
constexpr platform::ReadLimit kMessageFileLimit{64 << 10, platform::ReadLimit::Beyond::kLeft};

// Writes thirteen lines every time, empty text lines included. A line break left inside a field
// would push the later fields down a line, and MessageIn, which goes by position alone, would take
// part of a subject for text.
std::string MessageFileText(const MailMessage& message) {
  std::string bytes;
  const auto add = [&bytes](std::string_view line) {
    bytes += platform::WithoutLineBreaks(line);
    bytes += "\r\n";
  };
  add(message.sender_number);
  add(message.sender);
  add(message.subject);
  for (const std::string& line : message.text) add(line);
  return bytes;
}

// A short file is no error: next answers an empty string once the end is reached, so missing
// fields come out empty. Lines after the thirteenth are ignored.
MailMessage MessageIn(std::string bytes, std::string source) {
  platform::LineReader lines(std::move(bytes), platform::LineBreaks::kCrLfOrLf, std::move(source));
  const auto next = [&lines]() { return lines.AtEnd() ? std::string() : lines.ReadLine(); };
  MailMessage message;
  message.sender_number = next();
  message.sender = next();
  message.subject = next();
  message.text[0] = next();
  for (int line = 1; line < kTextLines && !lines.AtEnd(); ++line) message.text[line] = next();
  return message;
}

}  // namespace

std::optional<Mailbox> Mailbox::Of(std::string_view caller_number) {
  if (caller_number.empty() || caller_number.size() > kLongestCallerNumber) return std::nullopt;
  if (!std::all_of(caller_number.begin(), caller_number.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Going through an integer drops surplus zeros before padding: 00007 becomes 7, then 007, while
  // 01001 becomes 1001. Five digits at most, checked above, keep stoi from overflowing.
  const std::string value = std::to_string(std::stoi(std::string(caller_number)));
  return Mailbox(platform::ZeroPadded(value, 3));
}

std::string Mailbox::FileName(int message_number) const {
  const std::string separator = number_.size() > 3 ? "-" : "";
  return number_ + separator + std::to_string(message_number) + ".MSG";
}

std::optional<int> Mailbox::NumberOf(std::string_view file) const {
  const std::string prefix = number_ + (number_.size() > 3 ? "-" : "");
  // At least one character has to stand between the prefix and the four of the extension, which
  // also keeps the substr calls below in range.
  if (file.size() <= prefix.size() + 4 || !file.starts_with(prefix) ||
      !platform::SameIgnoringCase(file.substr(file.size() - 4), ".MSG")) {
    return std::nullopt;
  }
  const std::string_view digits = file.substr(prefix.size(), file.size() - prefix.size() - 4);
  // Only the name FileName gives: no leading zero, so 00101.MSG is no message of 001's.
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  // 1001-1.MSG also begins with mailbox 100's prefix; what is left, 1-1, is refused here for its
  // hyphen.
  const std::optional<int32_t> number = platform::ReadDigitsOnly(digits, kHighestMessageNumber);
  if (!number) return std::nullopt;
  return *number;
}

MailStore::MailStore(platform::Files& files, std::string_view door_path, StrayEntry stray)
    : directory_(files, std::string(door_path) + "\\MESSAGES"), stray_(std::move(stray)) {}

// Keeps the strays' numbers beside the records, since a name held by a directory or a link cannot
// be created either.
MailStore::Listing MailStore::ListAll(const Mailbox& mailbox) {
  // The door writes its names with the extension in capitals, the rest being digits.
  return call::ListRecords(
      directory_, [&](std::string_view name) { return mailbox.NumberOf(name); }, ".MSG", stray_);
}

std::vector<ListedMessage> MailStore::List(const Mailbox& mailbox) {
  return ListAll(mailbox).records;
}

namespace {

platform::DoorError EveryNumberTaken(const Mailbox& mailbox) {
  return platform::DoorError(platform::kOverflow,
                             "mailbox " + mailbox.number() + ": every message number is taken");
}

}  // namespace

// With records 1 and 3 and a stray numbered 2, the answer is 4. It reserves nothing: another node
// may take the number before the caller uses it, so Deliver makes its own choice.
int MailStore::NextFreeNumber(const Mailbox& mailbox) {
  const Listing listing = ListAll(mailbox);
  const std::optional<int> number =
      call::LowestFreeNumber(listing.records, listing.strays, kHighestMessageNumber);
  if (!number) throw EveryNumberTaken(mailbox);
  return *number;
}

int MailStore::Deliver(const Mailbox& mailbox, const MailMessage& message) {
  return DeliverBytes(mailbox, MessageFileText(message));
}

// Takes raw bytes so that Remove can use it too. Any result but kCreated counts as a number not
// won, and the search goes on from a fresh listing.
int MailStore::DeliverBytes(const Mailbox& mailbox, std::string_view bytes) {
  const std::optional<int> saved = call::SaveUnderLowestFree(
      [&] { return ListAll(mailbox); },
      [&](int number) {
        return directory_.Create(mailbox.FileName(number), bytes) == platform::Creation::kCreated;
      },
      kHighestMessageNumber);
  if (!saved) throw EveryNumberTaken(mailbox);
  return *saved;
}

std::optional<StoredMessage> MailStore::Read(const Mailbox& mailbox, const ListedMessage& listed) {
  Found found;
  return Read(mailbox, listed, found);
}

// Reports through `found` why there is no message, which the walk in Next needs to tell a file
// that is gone from one that is empty or not a file.
std::optional<StoredMessage> MailStore::Read(const Mailbox& mailbox, const ListedMessage& listed,
                                             Found& found) {
  platform::RecordDirectory::Read read = directory_.ReadRecord(listed.name, kMessageFileLimit);
  found = read.found;
  StoredMessage stored{listed.number, listed.name, std::move(read.bytes), {}};
  switch (read.found) {
    case Found::kRecord:
      break;
    case Found::kMissing:
      return std::nullopt;
    case Found::kEmpty:
      try {
        // Goes through Remove rather than deleting outright, so a file that has been filled since
        // the read stays.
        Remove(mailbox, stored);
      } catch (const platform::DoorError&) {
        // A directory that does not let it go: it is no message all the same.
      }
      return std::nullopt;
    case Found::kNotAFile:
      // The callback is optional, and calling an empty std::function would throw.
      if (stray_) stray_(platform::JoinHostPath(directory_.host(), listed.name));
      return std::nullopt;
  }
  stored.message = MessageIn(stored.bytes, platform::JoinHostPath(directory_.host(), listed.name));
  return stored;
}

std::optional<StoredMessage> MailStore::Next(const Mailbox& mailbox, call::RecordWalk& walk) {
  return walk.Step<StoredMessage>(
      [&] { return List(mailbox); },
      [&](const ListedMessage& listed, Found& found) { return Read(mailbox, listed, found); });
}

// Uses the same read limit as Read, so both sides of the comparison are cut at the same length.
// Bytes handed back are saved unparsed, and may land under a different number.
Removal MailStore::Remove(const Mailbox& mailbox, const StoredMessage& message) {
  return directory_.RemoveIfHolding(
      message.file, message.bytes, kMessageFileLimit,
      [&](const std::string& bytes) { DeliverBytes(mailbox, bytes); });
}

}  // namespace hgp::mail
