// Where a screen hands the call: one small value per screen, holding exactly what that
// screen needs to begin. A screen returns it and the screen loop starts that screen, so
// what a screen hands on is in its return value, never in shared state; going back to
// the main menu forgets it all. An answer written from the browse comes back to the
// browse after the advert answered, one written from the mail reader to the reader
// after the message answered: the writer carries where it returns to.
#pragma once

#include <string>
#include <utility>
#include <variant>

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

// The adverts of an area, one at a time, beginning after advert number `position`
// (0 at the start of a browse; the number of the advert last shown when it goes on).
struct Browse {
  std::string area_key;  // "001": the area number padded with zeros to three digits
  int position = 0;
  bool operator==(const Browse&) const = default;
};

// Key D at the browse: the advert on screen, and the browse to go back to afterwards.
struct DeleteFromBrowse {
  Browse browse;             // goes on after the advert, whether deleted or not
  std::string advert_file;   // its file name, as the browse found it
  std::string poster_alias;  // its line 3, as stored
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

// The caller's mailbox, from the message after number `position` (0 to 51).
struct ReadMail {
  int position = 0;
  MailScanOpening opening = MailScanOpening::kStart;
  bool operator==(const ReadMail&) const = default;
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

  // An answer to the advert on screen: to its poster (line 4), about its item (line 5);
  // the browse goes on after it.
  static WriteMessage ReplyToAdvert(std::string poster_number, std::string item_name,
                                    Browse browse) {
    return {MessageKind::kAdvertReply, std::move(poster_number), std::move(item_name),
            std::move(browse)};
  }
  // An answer to the message on screen: to its sender (line 1), about its subject
  // (line 3); the reader goes on after it, saying nothing.
  static WriteMessage ReplyToMail(std::string sender_number, std::string subject,
                                  int reader_position) {
    return {MessageKind::kMailReply, std::move(sender_number), std::move(subject),
            ReadMail{reader_position, MailScanOpening::kAfterAnswer}};
  }
  bool operator==(const WriteMessage&) const = default;
};

// The screen the call goes to next. The screen loop visits every alternative, so a
// screen added here and not there does not compile.
using NextScreen = std::variant<MainMenu, Help, Exit, PostAdvert, ChooseAreaToBrowse, Browse,
                                DeleteFromBrowse, DeleteByNumber, ReadMail, WriteMessage>;

}  // namespace hgp::call
