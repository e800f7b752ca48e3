// The door kit: everything between the door's screens and the machine. It owns the
// line, the local screen and the clock for the length of the call: the output path,
// key input, the line editor, the call watchdogs, the status area and the way out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/control/caller_keys.hpp"
#include "doorkit/control/door_exit.hpp"
#include "doorkit/control/door_tables.hpp"
#include "doorkit/control/kit_clock.hpp"
#include "doorkit/output/emulator.hpp"
#include "doorkit/output/output_path.hpp"
#include "platform/pc/call_facts.hpp"
#include "platform/pc/clock.hpp"
#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/local_screen.hpp"
#include "platform/pc/shell.hpp"
#include "platform/text/pc_colours.hpp"
#include "serial/serial_driver.hpp"

namespace hgp::doorkit {

// The machine the kit runs on.
struct KitDevices {
  platform::Clock& clock;
  platform::LocalScreen& screen;
  platform::LocalKeyboard& keyboard;
  serial::SerialDriver& line;
  platform::Shell* shell = nullptr;      // the sysop's shell; none when there is no console
  platform::CallFacts* facts = nullptr;  // kept up to date for whoever watches the call
};

// The driver of the caller's line, by the kit's numbers. No FOSSIL answers on Linux, so
// the kit never settles on kFossil: an open port is always kDirect.
enum class DriverMode : int { kLocal = -1, kFossil = 0, kDirect = 1 };

// Numbers that come from the drop file, read as the kit reads every number
// (platform::ReadKitNumber) and held to the range the kit
// computes with, so that no text makes its arithmetic overflow. A port of 0 or below is
// no port (a local call); minutes beyond kMostCallMinutes either way are only a call
// over at once or one that never runs out (about 19 years).
inline constexpr int32_t kHighestPort = 65535;
inline constexpr int32_t kMostCallMinutes = 10'000'000;
int32_t KitPort(std::string_view text);
int32_t KitMinutes(std::string_view text);

// The multitasker found at start-up, and the label the banner shows for it.
int DetectMultitasker();
std::string_view MultitaskerLabel(int multitasker);
// The banner label of an emulation text ("1" gives " (ANSI)").
std::string_view EmulationLabel(std::string_view emulation_text);

class DoorKit final : private CallWatch {
 public:
  explicit DoorKit(KitDevices devices);

  // Start-up and tables. DoorInit copies the tables and opens the line with
  // `flow_control` (2 for RTS/CTS); the driver it settles on is driver_mode().
  void DoorInit(const DoorMessages& messages, const DoorSettings& settings, int flow_control);
  void SetDoorMessage(int index, std::string_view text);
  const DoorMessages& messages() const { return messages_; }

  // Output.
  void PrintText(std::string_view text) { output_.PrintText(text); }
  void PrintLine(std::string_view text) { output_.PrintLine(text); }
  void PrintUnclocked(std::string_view text) { output_.PrintUnclocked(text); }
  void SendRemote(std::string_view text) { output_.SendRemote(text); }
  void RemoteBell() { output_.RemoteBell(); }
  void LocalWrite(std::string_view text) { output_.LocalWrite(text); }
  void EraseBack(int count) { output_.EraseBack(count); }
  void NewLines(int count) { output_.NewLines(count); }
  void SetColour(platform::PcColour foreground, platform::PcColour background) {
    output_.SetColour(foreground, background);
  }
  void CursorTo(int row, int column) { output_.CursorTo(row, column); }
  void ClearScreen() { output_.ClearScreen(); }

  // Keys. GetKey, ReadKey and PollKey are the single-key reads: a whole control
  // sequence from the caller's terminal (a cursor key) comes as one key, its bytes
  // together, which matches no prompt's key (see CallerKeys).
  std::string GetKey();
  int KeyReady();
  void WaitKey();
  std::string ReadKey();
  void PurgeInput();
  // The next key for a screen that polls GetKey in a loop of its own: waits in poll()
  // between polls, so it never spins, and acts on a lost carrier and on signals.
  std::string PollKey();
  // A pause of `seconds` that a key on the local keyboard ends early (the key stays).
  // The line and the signals are watched meanwhile, as at a key wait: a hang-up ends the
  // call (after the kit's second of "No Carrier"), SIGHUP and SIGTERM end it at once; what
  // the caller types waits in the line for after the pause.
  void Pause(int seconds);
  // Sends what the door has printed and not sent yet, and waits (the watchdogs running)
  // until the line has taken it. Every wait of the kit does this first, so a screen never
  // needs to: the caller always has what was printed before the door waits.
  void FlushOutput();

  // The line editor: `prompt`, then a field of `maximum_length` cells in the field's
  // colours, the answer in `result`. A negative length upper-cases what is typed and is
  // written back made positive; nothing else is written back.
  void InputLine(std::string_view prompt, std::string& result, platform::PcColour foreground,
                 platform::PcColour background, int& maximum_length);

  // The call watchdogs and the way out.
  void CallClock() override;
  // Waits, with the clock, the time limit, the carrier and the signals still watched,
  // until the line has taken what was sent; a line that takes nothing for 60 seconds
  // meanwhile counts as a lost carrier.
  void WaitForLineOutput() override;
  void CheckCall();
  void HangUp();
  [[noreturn]] void LeaveDoor(ExitReason reason = ExitReason::kNormal);

  // The status area.
  void DrawStatusArea() override;
  void StatusNotice(std::string_view text);
  void WriteAt(std::string_view text, int row, int column, int attribute);

  // Kit state left by DoorInit.
  bool local_mode() const { return local_mode_; }
  DriverMode driver_mode() const { return driver_mode_; }
  int32_t time_limit() const { return kit_clock_.time_limit(); }
  // Seconds left in the call, as the call clock counts them.
  int32_t RemainingSeconds();
  const LocalEmulator& emulator() const { return emulator_; }

 private:
  uint32_t Ticks() { return devices_.clock.TickCount(); }
  void TimeLimitRunOut();
  void CarrierLoss();
  void SysopHotKeyCheck();
  void SysopChat();
  void SysopShell();
  bool LineCarrierLost();
  // The carrier (or a hang-up signal) and a request to stop: what ends a call wherever
  // the door waits, hot keys or not.
  void CheckLine();
  void TakeStopRequest();
  void ReleaseTimeSlice(int max_ticks);
  // How long a wait for input may sleep when nothing can change for `seconds` of the
  // kit's (see KitClock::TicksUntilSeconds for `mark`): not at all for a caller found
  // gone, one tick while a key is half typed, one second at a time on a line whose
  // carrier is only found lost by asking.
  int TicksToSleep(int64_t seconds, int32_t mark);
  // TicksToSleep for as long as the call clock shows and does nothing new.
  int TicksToSleepForClock();
  // Ticks until a line that takes nothing counts as lost.
  int TicksUntilLineStalled();
  // Sleeps until input, a signal or `max_ticks`, but never while a key already waits,
  // and not at all when it first had to wait for the line to take the output (time has
  // passed: the caller looks again).
  void WaitForInput(int max_ticks);
  // Hands the line what is gathered and, unless the door is leaving or waits for the
  // line already, waits until the line has taken it: true when it waited.
  bool SendGathered();
  // DelayTicks after SendGathered; a signal for the door ends it (see Clock::DelayTicks).
  void Delay(int ticks);
  // A pause of `ticks` (see Pause).
  void PauseTicks(int ticks);
  // The sources of the door's waits, gathered afresh for each wait.
  std::span<const platform::WaitSource> InputSources();
  std::span<const platform::WaitSource> OutputSources();
  std::span<const platform::WaitSource> PauseSources();
  // The caller's next key for a single-key read (empty when none), and the next byte
  // for the line editor.
  std::string TakeCallerKey();
  std::string ReadLineKey();
  bool LineOutputStalled();
  void RunShell();

  KitDevices devices_;
  LocalEmulator emulator_;
  OutputPath output_;
  DoorMessages messages_;
  DoorSettings settings_;

  int com_port_ = 0;
  int emulation_ = 1;
  bool local_mode_ = true;
  DriverMode driver_mode_ = DriverMode::kLocal;
  bool mono_adapter_ = false;
  int window_bottom_ = 23;
  int inactivity_limit_ = 999;

  KitClock kit_clock_;
  // Set once the call is on its way out (time limit, carrier loss, hang-up, LeaveDoor):
  // the watchdogs have done their part and run no more.
  bool leaving_ = false;
  bool in_shell_ = false;
  bool waiting_for_line_ = false;
  // While output waits: when the line last took a byte, and its count then.
  uint32_t line_taken_at_ = 0;
  uint64_t line_taken_seen_ = 0;
  CallerKeys caller_keys_;
  std::vector<platform::WaitSource> wait_sources_;
};

}  // namespace hgp::doorkit
