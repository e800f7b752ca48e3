// Chat between the sysop and the caller, and the sysop's shell: both started by a hot
// key while the door waits for the caller.
#include <string>

#include "doorkit/control/door_kit.hpp"
#include "platform/os/signals.hpp"
#include "platform/text/control_bytes.hpp"

namespace hgp::doorkit {

namespace {
using platform::kBackspace;
using platform::kCarriageReturn;
using platform::kCrLf;
using platform::kEscape;
constexpr size_t kChatWidth = 80;
enum class Typist { kNone, kSysop, kCaller };
constexpr std::string_view kNoShellNotice = "No sysop terminal here: the shell cannot run.";
constexpr int kNoShellNoticeTicks = 36;  // two seconds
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
      // Nothing from either side: sleep until something comes.
      WaitForInput(TicksToSleepForClock());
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
  platform::Shell* shell = devices_.shell;
  if (shell == nullptr || !shell->Available()) {
    // A shell runs on the sysop's terminal or nowhere: never on the caller's line.
    StatusNotice(kNoShellNotice);
    PauseTicks(kNoShellNoticeTicks);
    DrawStatusArea();
    return;
  }
  in_shell_ = true;
  PrintLine(std::string(kCrLf) + messages_[message::kShellNotice]);
  // The caller is told before the shell starts, however long it runs.
  FlushOutput();
  // The note goes on the cleared screen from its top. It is written into the cells, not
  // through the emulator, whose cursor must stay where the caller's terminal has its own.
  devices_.screen.Clear();
  const std::string note = std::string(kCrLf) + messages_[message::kShellLocalNotice];
  int row = 1;
  for (size_t start = 0; start <= note.size(); ++row) {
    size_t end = note.find(kCrLf, start);
    if (end == std::string::npos) end = note.size();
    devices_.screen.WriteAt(std::string_view(note).substr(start, end - start), row, 1, 7);
    start = end + kCrLf.size();
  }
  devices_.screen.SetCursor(settings_[setting::kShellRow], 1);
  RunShell();
  DrawStatusArea();
  CallClock();
  devices_.screen.SetCursor(1, 1);
  PrintLine(std::string(kCrLf) + messages_[message::kShellReturned] + std::string(kCrLf));
  in_shell_ = false;
}

// While the shell runs the door does nothing but watch the call: the caller's keys
// wait in the line for afterwards, but a hang-up or a signal ends the shell (its process
// group is told to hang up, and killed if it does not go) and then the call.
void DoorKit::RunShell() {
  platform::Shell& shell = *devices_.shell;
  if (!shell.Start(devices_.screen)) return;
  struct Stopper {
    platform::Shell& shell;
    ~Stopper() { shell.Stop(); }
  } stopper{shell};
  const bool watch_line = settings_[setting::kWatchCarrier] == 1;
  while (shell.Running()) {
    if (LineCarrierLost() || platform::PendingSignal() != platform::DoorSignal::kNone) {
      shell.Stop();
      CheckLine();  // ends the call
    }
    wait_sources_.clear();
    wait_sources_.push_back({shell.WaitDescriptor(), platform::WaitSource::Ready::kReadable});
    if (watch_line) {
      wait_sources_.push_back(
          {devices_.line.WaitDescriptor(), platform::WaitSource::Ready::kReadable});
    }
    wait_sources_.push_back(
        {platform::SignalWaitDescriptor(), platform::WaitSource::Ready::kReadable});
    devices_.clock.Wait(wait_sources_, shell.WaitDescriptor() >= 0 ? kTicksPerKitSecond : 1);
  }
}

}  // namespace hgp::doorkit
