// Where a screen hands the call: one small value per screen, holding exactly what that
// screen needs to begin. A screen returns it and the screen loop starts that screen, so
// what a screen hands on is in its return value, never in shared state; going back to
// the main menu forgets it all. An answer written from the browse comes back to the
// browse after the advert answered, one written from the mail reader to the reader
// after the message answered: the writer carries where it returns to.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "call/record_walk.hpp"

namespace hgp::call {

struct MainMenu {
  bool operator==(const MainMenu&) const = default;
};

struct Help {
  bool operator==(const Help&) const = default;
};

// The exit screen, which ends the call.
struct Exit {
  bool operator==(const Exit&) const = default;
};

// Menu key A: the area is chosen on the way in.
struct PostAdvert {
  bool operator==(const PostAdvert&) const = default;
};

// Menu key V: an area is chosen, then browsed; no choice goes back to the menu.
struct ChooseAreaToBrowse {
  bool operator==(const ChooseAreaToBrowse&) const = default;
};

// The adverts of an area, one at a time, in rising order: `walk` says which the browse
// has shown and which of those it listed it has still to show (nothing yet at its start).
struct Browse {
  std::string area_key;  // "001": the area number padded with zeros to three digits
  RecordWalk walk;
  bool operator==(const Browse&) const = default;
};

// Key D at the browse: the advert on screen, and the browse to go back to afterwards.
struct DeleteFromBrowse {
  Browse browse;  // goes on after the advert, whether deleted or not
  int advert_number = 0;
  std::string advert_file;  // its file name, as the listing gave it
  std::string shown;        // the file's bytes as they were read to be shown
  bool operator==(const DeleteFromBrowse&) const = default;
};

// Menu key D: an area and an advert number are asked for.
struct DeleteByNumber {
  bool operator==(const DeleteByNumber&) const = default;
};

// How the mail reader begins.
enum class MailScanOpening {
  kStart,        // at log-on and menu key C: "Scanning For Mail, Please Wait..."
  kAfterNext,    // after N at a message: "Scanning for mail, Please wait..."
  kAfterAnswer,  // after a saved answer: nothing
};

// The caller's mailbox, message by message in rising order: `walk` says where the
// reading is (nothing yet at its start).
struct ReadMail {
  MailScanOpening opening = MailScanOpening::kStart;
  RecordWalk walk;
  bool operator==(const ReadMail&) const = default;
};

// The received message an answer is written to. It stays in the mailbox while the
// answer is written, and leaves once the answer is saved (and only while its file still
// holds what was shown).
struct AnsweredMessage {
  int number = 0;     // in the caller's own mailbox
  std::string file;   // its file name, as the listing gave it
  std::string shown;  // the file's bytes as they were read to be shown
  bool operator==(const AnsweredMessage&) const = default;
};

// What a message answers: an advert (from the browse) or a received message (from
// the mail reader).
enum class MessageKind { kAdvertReply, kMailReply };

// The message writer. Saved, the message sends the call to `returns_to`; abandoned
// (an empty first line), to the main menu.
struct WriteMessage {
  MessageKind kind = MessageKind::kAdvertReply;
  std::string recipient;       // the CallerNumber text the message goes to
  std::string subject_source;  // the advert's item name, or the received subject
  std::variant<Browse, ReadMail> returns_to;
  std::optional<AnsweredMessage> answered;  // for an answer to a received message

  // An answer to the advert on screen: to its poster (line 4), about its item (line 5);
  // the browse goes on after it.
  static WriteMessage ReplyToAdvert(std::string poster_number, std::string item_name,
                                    Browse browse) {
    return {MessageKind::kAdvertReply, std::move(poster_number), std::move(item_name),
            std::move(browse), std::nullopt};
  }
  // An answer to the message on screen: to its sender (line 1), about its subject
  // (line 3); the reader goes on after it, saying nothing.
  static WriteMessage ReplyToMail(std::string sender_number, std::string subject,
                                  AnsweredMessage answered, RecordWalk reader_walk) {
    return {MessageKind::kMailReply, std::move(sender_number), std::move(subject),
            ReadMail{MailScanOpening::kAfterAnswer, std::move(reader_walk)}, std::move(answered)};
  }
  bool operator==(const WriteMessage&) const = default;
};

// The screen the call goes to next. The screen loop visits every alternative, so a
// screen added here and not there does not compile.
using NextScreen = std::variant<MainMenu, Help, Exit, PostAdvert, ChooseAreaToBrowse, Browse,
                                DeleteFromBrowse, DeleteByNumber, ReadMail, WriteMessage>;

}  // namespace hgp::call
