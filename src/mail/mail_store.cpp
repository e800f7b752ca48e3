/*
 * Keeps messages as numbered text files and finds them by probing names in ascending order, with
 * no index or counter to maintain. Mailbox::Of checks and normalises a caller number, and paths
 * are built from that form alone. MessageFileText writes the fields in the order Read takes them
 * back, so the two must change together. A free number is only a candidate until CreateWhole
 * succeeds, because another node may claim it in between.
 */
#include "mail/mail_store.hpp"

#include <algorithm>
#include <string>

#include "call/probe_file.hpp"
#include "platform/text.hpp"

namespace hgp::mail {

namespace {

constexpr size_t kLongestCallerNumber = 5;  // 32767, the registry's highest
// Far beyond the thirteen lines a message holds; what lies past it is never read.
constexpr platform::ReadLimit kMessageFileLimit{64 << 10, platform::ReadLimit::Beyond::kLeft};

std::string MessageFileText(const MailMessage& message) {
  std::string bytes;
  const auto add = [&bytes](std::string_view line) {
    // A break left inside the subject would push its tail into the first text line when the file
    // is read back.
    bytes += platform::WithoutLineBreaks(line);
    bytes += "\r\n";
  };
  add(message.sender_number);
  add(message.sender);
  add(message.subject);
  for (const std::string& line : message.text) add(line);
  return bytes;
}

}  // namespace

std::optional<Mailbox> Mailbox::Of(std::string_view caller_number) {
  if (caller_number.empty() || caller_number.size() > kLongestCallerNumber) return std::nullopt;
  if (!std::all_of(caller_number.begin(), caller_number.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // The length check keeps stoi in range, with 99999 the highest value. The trip through int drops
  // leading zeros, so 01000 and 1000 name the same mailbox.
  const std::string value = std::to_string(std::stoi(std::string(caller_number)));
  return Mailbox(platform::ZeroPadded(value, 3));
}

std::string Mailbox::FileName(int message_number) const {
  const std::string separator = number_.size() > 3 ? "-" : "";
  return number_ + separator + std::to_string(message_number) + ".MSG";
}

MailStore::MailStore(platform::Files& files, std::string_view door_path)
    : files_(files), directory_(std::string(door_path) + "\\MESSAGES\\") {}

std::string MailStore::PathOf(const Mailbox& mailbox, int message_number) const {
  return directory_ + mailbox.FileName(message_number);
}

int MailStore::NextFreeNumber(const Mailbox& mailbox, int from) {
  call::DirectoryLook look(files_, directory_);
  for (int number = from; number <= kHighestMessageNumber; ++number) {
    if (look.Probe(mailbox.FileName(number)) == call::Presence::kAbsent) return number;
  }
  throw platform::DoorError(platform::kOverflow,
                            "mailbox " + mailbox.number() + ": every message number is taken");
}

int MailStore::Deliver(const Mailbox& mailbox, const MailMessage& message) {
  const std::string bytes = MessageFileText(message);
  // If 4 looked free but could not be created, the search resumes at 5. The loop ends by returning
  // a number or by the overflow error from NextFreeNumber.
  for (int number = NextFreeNumber(mailbox);; number = NextFreeNumber(mailbox, number + 1)) {
    if (files_.CreateWhole(PathOf(mailbox, number), bytes) == platform::Creation::kCreated) {
      return number;
    }
  }
}

std::optional<int> MailStore::NextMessage(const Mailbox& mailbox, int after) {
  call::DirectoryLook look(files_, directory_);
  // A negative `after` counts as 0 and starts at 1; an `after` of 51 starts at 52 and finds
  // nothing.
  for (int number = std::max(after, 0) + 1; number <= kLastReadMessage; ++number) {
    if (look.Probe(mailbox.FileName(number)) == call::Presence::kPresent) return number;
  }
  return std::nullopt;
}

MailMessage MailStore::Read(const Mailbox& mailbox, int message_number) {
  platform::LineReader lines = files_.OpenForReading(
      PathOf(mailbox, message_number), platform::LineBreaks::kCrLfOrLf, kMessageFileLimit);
  const auto next = [&lines]() { return lines.AtEnd() ? std::string() : lines.ReadLine(); };
  MailMessage message;
  message.sender_number = next();
  message.sender = next();
  message.subject = next();
  message.text[0] = next();
  // A file of five lines fills text[0] and text[1] and leaves the rest empty; lines past the tenth
  // text line are ignored.
  for (int line = 1; line < kTextLines && !lines.AtEnd(); ++line) message.text[line] = next();
  return message;
}

void MailStore::Remove(const Mailbox& mailbox, int message_number) {
  try {
    files_.Delete(PathOf(mailbox, message_number));
  } catch (const platform::DoorError& error) {
    // Other errors go on to the caller, so a failed deletion does not pass for a removal.
    if (error.number() != platform::kFileNotFound) throw;
  }
}

}  // namespace hgp::mail
