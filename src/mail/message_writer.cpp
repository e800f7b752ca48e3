#include "mail/message_writer.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "call/screen_file.hpp"
#include "doorkit/output/proper_name.hpp"
#include "mail/mail_store.hpp"
#include "platform/text/pc_colours.hpp"
#include "platform/text/text.hpp"

namespace hgp::mail {

using platform::PcColour;

namespace {

constexpr int kLineLength = 67;

call::NextScreen GoingBack(const call::WriteMessage& write) {
  return std::visit([](const auto& screen) -> call::NextScreen { return screen; },
                    write.returns_to);
}

// "Line 01/10: " to "Line 10/10: ", each in a field of 67; the first empty answer ends
// the text. No line at all when the first is empty.
std::array<std::string, kTextLines> AskForText(doorkit::DoorKit& kit) {
  std::array<std::string, kTextLines> text;
  for (int line = 0; line < kTextLines; ++line) {
    kit.SetColour(PcColour::kYellow, PcColour::kBlack);
    int length = kLineLength;
    std::string answer;
    kit.InputLine("Line " + platform::ZeroPadded(std::to_string(line + 1), 2) + "/10: ", answer,
                  PcColour::kYellow, PcColour::kBlue, length);
    if (answer.empty()) break;
    text[line] = std::move(answer);
  }
  return text;
}

}  // namespace

call::NextScreen WriteMessageScreen(call::DoorCall& call, const call::WriteMessage& write) {
  doorkit::DoorKit& kit = call.kit;
  // The recipient was read from a file another node or a hand edit may have written:
  // only a caller number may become part of a file name.
  const std::optional<Mailbox> recipient = Mailbox::Of(write.recipient);
  if (!recipient) {
    call.tell_sysop("an answer from " + call.caller.CallerName + " was refused: \"" +
                    write.recipient + "\" is not a caller number");
    kit.PrintLine("");
    kit.PrintLine(kCannotBeReachedText);
    kit.Pause(2);
    return GoingBack(write);
  }

  call::ShowScreenFile(kit, call.files, call.door_path + "\\HGP-MSG.ANS");
  kit.PrintLine("");
  MailMessage message;
  message.text = AskForText(kit);
  if (message.text[0].empty()) return call::MainMenu{};

  message.sender_number = call.caller.CallerNumber;
  message.sender = doorkit::ProperName(call.caller.Alias);
  message.subject = write.kind == call::MessageKind::kAdvertReply
                        ? doorkit::ProperName(write.subject_source)
                        : write.subject_source;
  MailStore store(call.files, call.door_path, call::TellOfStrayEntries(call, "a message"));
  store.Deliver(*recipient, message);
  call::NextScreen back = GoingBack(write);
  // The message answered leaves the caller's mailbox now the answer is saved.
  const std::optional<Mailbox> own = Mailbox::Of(call.caller.CallerNumber);
  if (write.answered && own) {
    const call::AnsweredMessage& answered = *write.answered;
    store.Remove(*own, {answered.number, answered.file, answered.shown, {}});
    // A message saved under its number from now on is another, for this reading too.
    if (auto* reading = std::get_if<call::ReadMail>(&back)) reading->walk.Unpass(answered.number);
  }
  // Nothing confirms the saving: the call goes straight back to what was answered.
  return back;
}

}  // namespace hgp::mail
