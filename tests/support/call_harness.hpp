// A whole call in-process: the caller's bytes and the sysop's keys come from a script,
// each delivered when the door next waits for input, and a fake clock moves on only
// while the door waits, so a quarter of an hour of idling takes no real time.
//
//   CallHarness call;
//   call.AfterSeeing("Enter: ").Caller("x\r");
//   ExitReason reason = call.RunKit([](DoorKit& kit) { ... });
//   EXPECT_THAT(call.sent(), HasSubstr(...));
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/control/door_kit.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/local_keyboard.hpp"
#include "platform/local_screen.hpp"
#include "serial/line_driver.hpp"
#include "serial/serial_driver.hpp"
#include "startup/caller_record.hpp"
#include "startup/kit_tables.hpp"
#include "support/fake_keyboard.hpp"

namespace hgp::testing {

// Ticks of the BIOS clock for a time of day.
uint32_t TicksAt(int hours, int minutes, int seconds);

class CallHarness;

// The caller's line as the door sees it: what the door sent, DTR, carrier.
class FakeLine final : public serial::LineDriver {
 public:
  struct DtrChange {
    bool raised;
    uint32_t tick;
  };
  explicit FakeLine(CallHarness& call) : call_(call) {}
  bool CarrierLost() override { return carrier_lost_; }
  bool CharsWaiting() override { return !input_.empty(); }
  uint8_t ReadChar() override;
  void Send(std::string_view bytes) override;
  void SetDtr(bool raised) override;
  void PurgeInput() override { input_.clear(); }
  void Close() override { ++closes_; }
  int WaitDescriptor() const override;

  std::deque<uint8_t> input_;
  std::string sent_;
  std::vector<std::string> sends_;
  std::vector<uint64_t> send_times_;  // waited ticks at each send
  std::vector<DtrChange> dtr_changes_;
  bool carrier_lost_ = false;
  int closes_ = 0;

 private:
  CallHarness& call_;
};

class FakeClock final : public platform::Clock {
 public:
  explicit FakeClock(CallHarness& call) : call_(call) {}
  uint32_t TickCount() override;
  void DelayTicks(int ticks) override;
  void WaitForInput(std::span<const int> descriptors, int max_ticks) override;

 private:
  CallHarness& call_;
};

// A local key as the sysop types it.
platform::LocalKey Key(char character);
platform::LocalKey ExtendedKey(uint8_t scan_code);
platform::LocalKey AltKey(uint8_t scan_code);

class CallHarness {
 public:
  struct Options {
    std::string port_text = "1";  // "0" for a local call
    std::string minutes_left = "60";
    std::string caller_name = "Jane Doe";
    std::string baud_text = "38400 Baud";
    uint32_t start_ticks = TicksAt(14, 0, 0);
  };
  CallHarness();
  explicit CallHarness(Options options);
  ~CallHarness();

  // The script: each step waits for the ones before it.
  CallHarness& Caller(std::string_view bytes);      // the caller types
  CallHarness& Sysop(platform::LocalKey key);       // the sysop presses a key
  CallHarness& AfterSeeing(std::string_view text);  // until the door has shown the text
  CallHarness& Idle(double seconds);                // nobody types for this long
  CallHarness& DropCarrier();                       // the caller hangs up
  CallHarness& Signal(int signal_number);           // the BBS signals the door

  // The sysop's shell for Alt-J; none unless a test gives one.
  platform::Shell* shell = nullptr;

  // Changes to the tables before the kit starts.
  std::function<void(doorkit::DoorMessages&, doorkit::DoorSettings&)> tune_tables;

  // Starts the kit as the door does, runs `body`, and leaves the door normally when the
  // body returns; the reason the call ended.
  doorkit::ExitReason RunKit(const std::function<void(doorkit::DoorKit&)>& body);

  // Runs a whole call of the door for `caller`, from the kit's start to the end of the
  // call, on `files`; the reason the call ended.
  doorkit::ExitReason RunCall(startup::CallerRecord& caller, platform::Files& files);

  // What happened.
  const std::string& sent() const { return line_.sent_; }
  const std::vector<std::string>& sends() const { return line_.sends_; }
  const std::vector<FakeLine::DtrChange>& dtr_changes() const { return line_.dtr_changes_; }
  int line_closes() const { return line_.closes_; }
  bool line_opened() const { return line_opened_; }
  const platform::LocalScreen& screen() const { return screen_; }
  std::string Row(int row) const;
  uint32_t ticks() const { return ticks_; }
  uint64_t waited_ticks() const { return waited_ticks_; }
  // How many times the door has waited for input.
  uint64_t waits() const { return waits_; }
  FakeKeyboard& keyboard() { return keyboard_; }
  // The fake ticks waited when a send holding `text` went out; -1 when none did.
  int64_t WaitedTicksWhenSent(std::string_view text) const;
  // Seconds of fake time since the call began.
  double ElapsedSeconds() const;
  bool script_done() const { return steps_.empty(); }
  // Row 25 each time the door paused or ended, blanks trimmed, repeats left out: the
  // notices the sysop saw, in order.
  const std::vector<std::string>& status_rows() const { return status_rows_; }
  void NoteStatusRow();
  // Forgets what was sent so far, so a test can look at what follows.
  void ClearSent();
  // What the door told the sysop in a whole call (RunCall), in order.
  const std::vector<std::string>& told_sysop() const { return told_sysop_; }

  // For the fakes.
  void Advance(uint32_t ticks);
  bool InputPending(std::span<const int> descriptors) const;
  void DoorWaits(std::span<const int> descriptors, int max_ticks);

  static constexpr int kLineDescriptor = 1001;
  static constexpr int kKeyboardDescriptor = 1002;

 private:
  struct Step {
    enum class Kind { kCaller, kSysop, kAfterSeeing, kIdle, kDropCarrier, kSignal };
    Kind kind;
    std::string text;
    platform::LocalKey key;
    uint32_t ticks = 0;
    int signal_number = 0;
  };
  // Delivers what the script holds for now; true when something arrived.
  bool Deliver();
  bool Seen(std::string_view text);

  Options options_;
  uint32_t ticks_ = 0;
  uint64_t waited_ticks_ = 0;
  uint64_t waits_ = 0;
  std::deque<Step> steps_;
  size_t seen_mark_ = 0;
  std::optional<uint64_t> idle_until_;
  bool line_opened_ = false;
  std::vector<std::string> status_rows_;
  std::vector<std::string> told_sysop_;

  FakeClock clock_;
  platform::LocalScreen screen_;
  FakeKeyboard keyboard_{kKeyboardDescriptor};
  FakeLine line_;
  serial::SerialDriver serial_;
};

}  // namespace hgp::testing
