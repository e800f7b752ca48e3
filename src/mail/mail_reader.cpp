#include "mail/mail_reader.hpp"

#include <optional>
#include <string>

#include "call/screen_file.hpp"
#include "call/stored_text.hpp"
#include "call/wait_for_enter.hpp"
#include "doorkit/output/proper_name.hpp"
#include "mail/mail_store.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::mail {

using platform::PcColour;

namespace {

void ShowOpening(doorkit::DoorKit& kit, call::MailScanOpening opening) {
  if (opening == call::MailScanOpening::kAfterAnswer) return;
  kit.ClearScreen();
  kit.SetColour(PcColour::kCyan, PcColour::kBlack);
  kit.PrintLine(opening == call::MailScanOpening::kStart ? "Scanning For Mail, Please Wait..."
                                                         : "Scanning for mail, Please wait...");
}

void ShowMessage(call::DoorCall& call, const MailMessage& message) {
  doorkit::DoorKit& kit = call.kit;
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-MSG2.ANS");
  call::ShowStoredField(kit, "To.....: ", doorkit::ProperName(call.caller.CallerName));
  call::ShowStoredField(kit, "From...: ", message.sender);
  call::ShowStoredField(kit, "About..: ", message.subject);
  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-LINE.ANS");
  kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  for (const std::string& line : message.text) {
    if (!line.empty()) call::PrintStoredLine(kit, line);
  }
  kit.PrintLine("");
  kit.SetColour(PcColour::kWhite, PcColour::kBlue);
  kit.PrintText("(R)eply, (D)elete, (N)ext Message: ");
}

enum class Choice { kReply, kNext };

// The message prompt polls: only the call clock runs while it waits.
Choice AskAboutMessage(doorkit::DoorKit& kit) {
  for (;;) {
    const std::string key(platform::TrimBlanks(platform::UpperCase(kit.PollKey())));
    if (key == "R") return Choice::kReply;
    // D needs no choice of its own: ReadMailScreen removes the message whatever the answer. A poll
    // that matches neither test just goes round again.
    if (key == "N" || key == "D" || key == "\r") return Choice::kNext;
  }
}

call::NextScreen EndOfMailbox(doorkit::DoorKit& kit) {
  kit.SetColour(PcColour::kCyan, PcColour::kBlack);
  kit.PrintLine("");
  kit.PrintLine("There IS No Mail/No More Mail In Your Mail-Box.");
  kit.PrintLine("");
  kit.PurgeInput();
  call::WaitForEnter(kit, "Press [ENTER] To Continue: ");
  kit.ClearScreen();
  return call::MainMenu{};
}

}  // namespace

call::NextScreen ReadMailScreen(call::DoorCall& call, const call::ReadMail& read) {
  doorkit::DoorKit& kit = call.kit;
  ShowOpening(kit, read.opening);
  const std::optional<Mailbox> mailbox = Mailbox::Of(call.caller.CallerNumber);
  if (!mailbox) {
    call.tell_sysop("caller number \"" + call.caller.CallerNumber + "\" of " +
                    call.caller.CallerName + " is not one to five digits: no mailbox to read");
    return EndOfMailbox(kit);
  }
  MailStore store(call.files, call.door_path, call::TellOfStrayEntries(call, "a message"));
  call::RecordWalk walk = read.walk;
  const std::optional<StoredMessage> found = store.Next(*mailbox, walk);
  if (!found) return EndOfMailbox(kit);

  kit.ClearScreen();
  ShowMessage(call, found->message);
  // The message stays until the caller has chosen; a call that ends here leaves it.
  const Choice choice = AskAboutMessage(kit);
  if (choice == Choice::kReply) {
    // It stays while the answer is written, and leaves once the answer is saved: an
    // answer abandoned, refused or cut off by a hang-up leaves it for the next reading.
    walk.Pass(found->number);
    return call::WriteMessage::ReplyToMail(
        found->message.sender_number, found->message.subject,
        call::AnsweredMessage{found->number, found->file, found->bytes}, std::move(walk));
  }
  // Another message under its number by now is new mail, which the walk comes to.
  store.Remove(*mailbox, *found);
  return call::ReadMail{call::MailScanOpening::kAfterNext, std::move(walk)};
}

}  // namespace hgp::mail
