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
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/control/door_kit.hpp"
#include "platform/pc/clock.hpp"
#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/local_screen.hpp"
#include "serial/line_driver.hpp"
#include "serial/serial_driver.hpp"
#include "support/platform/fake_keyboard.hpp"
#include "support/platform/fixed_wall_clock.hpp"

namespace hgp::testing {

// Ticks of the BIOS clock for a time of day.
uint32_t TicksAt(int hours, int minutes, int seconds);

class CallHarness;

// The caller's line as the door sees it: what the door sent, DTR, carrier. Like a real
// line it has two places for the caller's bytes: `arrived_`, where they come in and
// wake the door's wait, and `input_`, the line's own buffer, into which every question
// to the line (the carrier too) takes what has arrived, and which no wait can see.
class FakeLine final : public serial::LineDriver {
 public:
  struct DtrChange {
    bool raised;
    uint32_t tick;
  };
  explicit FakeLine(CallHarness& call) : call_(call) {}
  bool CarrierLost() override;
  bool CharsWaiting() override;
  uint8_t ReadChar() override;
  void Send(std::string_view bytes) override;
  size_t Unsent() const override { return unsent_.size(); }
  void ContinueSending() override;
  uint64_t BytesTaken() const override { return sent_total_; }
  void SetDtr(bool raised) override;
  void PurgeInput() override;
  void Close() override { ++closes_; }
  int WaitDescriptor() const override;
  int OutputWaitDescriptor() const override;
  bool CarrierPolled() const override { return carrier_polled_; }

  // Moves what has arrived into the line's buffer, as a real line's read does.
  void TakeIn();

  std::deque<uint8_t> arrived_;
  std::deque<uint8_t> input_;
  // While true the caller takes nothing: what the door sends waits in `unsent_`.
  bool stalled_ = false;
  std::string unsent_;
  uint64_t sent_total_ = 0;
  std::string sent_;
  std::vector<std::string> sends_;
  std::vector<uint64_t> send_times_;  // waited ticks at each send
  std::vector<DtrChange> dtr_changes_;
  bool carrier_lost_ = false;
  // A line like a modem's, whose carrier is known only by asking.
  bool carrier_polled_ = false;
  int closes_ = 0;

 private:
  CallHarness& call_;
};

class FakeClock final : public platform::Clock {
 public:
  explicit FakeClock(CallHarness& call) : call_(call) {}
  uint32_t TickCount() override;
  void DelayTicks(int ticks) override;
  void Wait(std::span<const platform::WaitSource> sources, int max_ticks) override;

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
    bool carrier_polled = false;  // a line whose carrier is known only by asking (DCD)
  };
  CallHarness();
  explicit CallHarness(Options options);
  ~CallHarness();

  // The script: each step waits for the ones before it.
  CallHarness& Caller(std::string_view bytes);  // the caller types
  // The caller's bytes arrive in the narrowest of moments: just after the door has
  // found no key waiting (the `found_none`-th time it has, once the step before has
  // run out), before its next question to the line.
  CallHarness& CallerBetweenLooks(std::string_view bytes, int found_none = 1);
  CallHarness& StopReading();                       // the caller's terminal takes nothing
  CallHarness& ReadAgain();                         // and takes again
  CallHarness& Sysop(platform::LocalKey key);       // the sysop presses a key
  CallHarness& AfterSeeing(std::string_view text);  // until the door has shown the text
  CallHarness& Idle(double seconds);                // nobody types for this long
  CallHarness& DropCarrier();                       // the caller hangs up
  // The caller hangs up in the narrowest of moments: just after the door has found the
  // carrier there, before its next look for keys, which is where the line finds it gone.
  CallHarness& DropCarrierAfterCheck();
  CallHarness& Signal(int signal_number);  // the BBS signals the door
  // Several signals raised together, before the door looks at any of them.
  CallHarness& SignalsAtOnce(std::initializer_list<int> signal_numbers);

  // The date and time the door writes into files (05-17-2024 14:00:00 unless a test sets
  // it); the call's own clock is the fake one below, which this does not follow.
  FixedWallClock wall_clock;

  // The sysop's shell for Alt-J; none unless a test gives one.
  platform::Shell* shell = nullptr;

  // Called each time the door waits for input or for its line, before the wait, with
  // the longest the door means to sleep: what the door has shown so far is what the
  // sysop sees until it wakes.
  std::function<void(int max_ticks)> on_wait;

  // Changes to the tables before the kit starts.
  std::function<void(doorkit::DoorMessages&, doorkit::DoorSettings&)> tune_tables;

  // Starts the kit as the door does (with the door's tables, support/doorkit/
  // door_tables.hpp), runs `body`, and leaves the door normally when the body returns;
  // the reason the call ended. A whole call of the door is support/startup/whole_call.hpp.
  doorkit::ExitReason RunKit(const std::function<void(doorkit::DoorKit&)>& body);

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
  // The fake ticks waited when the script last delivered something.
  uint64_t last_delivery() const { return last_delivery_; }
  // Output the caller's terminal has not taken (while it stops reading).
  const std::string& unsent() const { return line_.unsent_; }
  FakeKeyboard& keyboard() { return keyboard_; }
  // The fake ticks waited when a send holding `text` went out (the first such send, or
  // the one after `earlier` others); -1 when none did.
  int64_t WaitedTicksWhenSent(std::string_view text, size_t earlier = 0) const;
  // Seconds of fake time since the call began.
  double ElapsedSeconds() const;
  bool script_done() const { return steps_.empty(); }
  // Row 25 each time the door paused or ended, blanks trimmed, repeats left out: the
  // notices the sysop saw, in order.
  const std::vector<std::string>& status_rows() const { return status_rows_; }
  void NoteStatusRow();
  // Forgets what was printed so far (sent, or gathered by the kit and not yet sent), so
  // a test can look at what follows.
  void ClearSent();

  // For the fakes.
  void Advance(uint32_t ticks);
  bool SourceReady(std::span<const platform::WaitSource> sources) const;
  void DoorWaits(std::span<const platform::WaitSource> sources, int max_ticks);
  // Every wait of the door begins with what it printed on the line: a wait that finds
  // output still gathered fails the test, naming the wait and the bytes.
  void CheckNothingGathered(const char* wait);
  // The line found no key waiting (`found` false), or was asked something else.
  void LineLooked(bool found_none);
  // The line was asked for its carrier, or for keys.
  void CarrierChecked();
  void KeysLookedFor();
  // A descriptor a test's own fake (a shell) stands for, and whether it is ready.
  void AddSource(int descriptor, std::function<bool()> ready);

  static constexpr int kLineDescriptor = 1001;
  static constexpr int kKeyboardDescriptor = 1002;
  static constexpr int kLineOutputDescriptor = 1003;

 protected:
  // The fake machine the door runs on: clock, screen, keyboard, line and shell.
  doorkit::KitDevices devices();

 private:
  struct Step {
    enum class Kind {
      kCaller,
      kCallerBetweenLooks,
      kSysop,
      kAfterSeeing,
      kIdle,
      kDropCarrier,
      kDropCarrierAfterCheck,
      kSignal,
      kStopReading,
      kReadAgain
    };
    Kind kind;
    std::string text;
    platform::LocalKey key;
    uint32_t ticks = 0;
    int signal_number = 0;
    std::vector<int> more_signals = {};  // raised with it
    int found_none = 0;                  // kCallerBetweenLooks: empty looks to wait for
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
  bool line_found_none_ = false;
  bool drop_at_next_key_look_ = false;
  uint64_t last_delivery_ = 0;
  std::vector<std::pair<int, std::function<bool()>>> extra_sources_;

  FakeClock clock_;
  platform::LocalScreen screen_;
  FakeKeyboard keyboard_{kKeyboardDescriptor};
  FakeLine line_;
  serial::SerialDriver serial_;
};

}  // namespace hgp::testing
