// Chat between the sysop and the caller, and the sysop's shell: both started by a hot
// key while the door waits for the caller.
#include <string>

#include "doorkit/control/door_kit.hpp"

namespace hgp::doorkit {

namespace {
constexpr char kBackspace = 8, kCarriageReturn = 13, kEscape = 27;
constexpr size_t kChatWidth = 80;
enum class Typist { kNone, kSysop, kCaller };
}  // namespace

void DoorKit::SysopChat() {
  settings_[setting::kChatActive] = 1;
  PrintLine(messages_[message::kChatBegins]);
  LocalWrite(messages_[message::kChatLocalNotice]);
  PrintLine(messages_[message::kChatGreeting]);
  PurgeInput();
  std::string line;
  Typist last = Typist::kNone;
  for (;;) {
    CheckCall();
    std::string caller_key;
    if (devices_.line.SerialCharsWaiting() == 1) {
      caller_key = std::string(1, static_cast<char>(devices_.line.SerialReadChar()));
    }
    // Keys typed with Alt are left to the hot-key check.
    std::string sysop_key;
    if (!devices_.keyboard.AltHeld()) sysop_key = devices_.keyboard.ReadKeyText();

    std::string key;
    Typist typist = Typist::kNone;
    if (!sysop_key.empty()) {
      key = sysop_key;
      typist = Typist::kSysop;
      if (last != Typist::kSysop) PrintText(messages_[message::kChatSysopTypes]);
    } else if (!caller_key.empty()) {
      key = caller_key;
      typist = Typist::kCaller;
      if (last != Typist::kCaller) PrintText(messages_[message::kChatCallerTypes]);
    } else {
      WaitForInput(TicksUntilNextUnit());  // nothing from either side: sleep until something comes
      continue;
    }
    last = typist;
    if (key.size() == 2) continue;  // an extended local key

    const char c = key[0];
    if (c == kCarriageReturn) {
      line.clear();
      NewLines(1);
    } else if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        EraseBack(1);
      }
    } else if (c == kEscape) {
      if (typist == Typist::kSysop) break;
    } else {
      line += c;
      if (line.size() < kChatWidth) {
        PrintText(std::string(1, c));
      } else {
        // The line is full: the word being typed moves down to a new line.
        const size_t blank = line.rfind(' ');
        if (blank != std::string::npos) {
          const int position = static_cast<int>(blank) + 1;  // counted from 1
          EraseBack(79 - position);
          NewLines(1);
          line = line.substr(line.size() - (kChatWidth - position));
          PrintText(line);
        } else {
          line.clear();
          PrintText(std::string(1, c));
        }
      }
    }
  }
  PrintLine(messages_[message::kChatEnds]);
  settings_[setting::kChatActive] = 0;
}

void DoorKit::SysopShell() {
  in_shell_ = true;
  PrintLine(std::string(kCrLf) + messages_[message::kShellNotice]);
  devices_.screen.Clear();
  LocalWrite(std::string(kCrLf) + messages_[message::kShellLocalNotice]);
  devices_.screen.SetCursor(settings_[setting::kShellRow], 1);
  if (devices_.shell != nullptr) devices_.shell->RunInteractive();
  DrawStatusArea();
  CallClock();
  devices_.screen.SetCursor(1, 1);
  PrintLine(std::string(kCrLf) + messages_[message::kShellReturned] + std::string(kCrLf));
  in_shell_ = false;
}

}  // namespace hgp::doorkit
