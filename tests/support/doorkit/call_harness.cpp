/*
 * Runs door code inside the test process against a fake clock, line and keyboard, driven by a
 * queue of script steps. When the door waits, FakeClock passes the wait to DoorWaits, which hands
 * over at most one step or else moves time on through Advance. Two kinds of step are timed between
 * questions to the line instead, so FakeLine reports its questions through LineLooked,
 * CarrierChecked and KeysLookedFor before it answers. What the door sends gathers in FakeLine,
 * where the AfterSeeing steps search it and the test reads it afterwards. RunKit wraps a body in
 * the start and end of a call and turns the exit exception into its reason.
 */
#include "support/doorkit/call_harness.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/doorkit/door_tables.hpp"
#include "support/serial/line_proxy.hpp"

namespace hgp::testing {

namespace {
// A call that has not ended after this much fake time is a door that never stops.
constexpr uint64_t kRunawayTicks = 3ull * platform::kTicksPerDay;
}  // namespace

uint32_t TicksAt(int hours, int minutes, int seconds) {
  const double day_seconds = hours * 3600.0 + minutes * 60.0 + seconds;
  return static_cast<uint32_t>(day_seconds * platform::kTicksPerSecond);
}

void FakeLine::TakeIn() {
  input_.insert(input_.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

bool FakeLine::CarrierLost() {
  // The order matters: LineLooked may put scripted bytes into arrived_, and TakeIn then picks them
  // up within the same question. CarrierChecked merely arms a drop, so this answer still says the
  // carrier is there.
  call_.LineLooked(false);
  call_.CarrierChecked();
  TakeIn();
  if (carrier_lost_) unsent_.clear();
  return carrier_lost_;
}

bool FakeLine::CharsWaiting() {
  call_.LineLooked(false);
  call_.KeysLookedFor();
  if (input_.empty()) TakeIn();
  // The first LineLooked settled the look before this one and cleared its flag, so this second
  // call cannot count a step down; it just records whether this look came up empty.
  call_.LineLooked(input_.empty());
  return !input_.empty();
}

uint8_t FakeLine::ReadChar() {
  call_.LineLooked(false);
  if (input_.empty()) TakeIn();
  // A 0 here looks the same as a zero byte from the caller, so CharsWaiting has to be asked first.
  if (input_.empty()) return 0;
  const uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

void FakeLine::Send(std::string_view bytes) {
  call_.LineLooked(false);
  if (carrier_lost_) return;
  unsent_.append(bytes);
  ContinueSending();
}

void FakeLine::ContinueSending() {
  if (carrier_lost_) unsent_.clear();
  if (stalled_ || unsent_.empty()) return;
  sent_.append(unsent_);
  // Everything held back during a stall goes out as one send, stamped with the time it resumed.
  // sends_ and send_times_ grow together, because WaitedTicksWhenSent pairs them by index.
  sends_.push_back(unsent_);
  send_times_.push_back(call_.waited_ticks());
  sent_total_ += unsent_.size();
  unsent_.clear();
}

void FakeLine::PurgeInput() {
  call_.LineLooked(false);
  TakeIn();
  input_.clear();
}

void FakeLine::SetDtr(bool raised) {
  dtr_changes_.push_back({raised, call_.ticks()});
}

int FakeLine::WaitDescriptor() const {
  return carrier_lost_ ? -1 : CallHarness::kLineDescriptor;
}

int FakeLine::OutputWaitDescriptor() const {
  return carrier_lost_ || unsent_.empty() ? -1 : CallHarness::kLineOutputDescriptor;
}

uint32_t FakeClock::TickCount() {
  return call_.ticks();
}

void FakeClock::DelayTicks(int ticks) {
  call_.CheckNothingGathered("a delay");
  call_.NoteStatusRow();
  // As the real clock's: a signal for the door ends a delay, and nothing arrives during one.
  if (platform::PendingSignal() != platform::DoorSignal::kNone) return;
  // A delay moves time but delivers no script step; an idle step that runs out during it is
  // noticed at the next wait.
  call_.Advance(static_cast<uint32_t>(std::abs(ticks)));
}

void FakeClock::Wait(std::span<const platform::WaitSource> sources, int max_ticks) {
  call_.CheckNothingGathered("a wait");
  call_.NoteStatusRow();
  call_.DoorWaits(sources, max_ticks);
}

platform::LocalKey Key(char character) {
  return platform::LocalKey{static_cast<uint8_t>(character), 0, false};
}
platform::LocalKey ExtendedKey(uint8_t scan_code) {
  return platform::LocalKey{0, scan_code, false};
}
platform::LocalKey AltKey(uint8_t scan_code) {
  return platform::LocalKey{0, scan_code, true};
}

CallHarness::CallHarness() : CallHarness(Options{}) {}

CallHarness::CallHarness(Options options)
    : options_(std::move(options)),
      ticks_(options_.start_ticks),
      clock_(*this),
      line_(*this),
      serial_([this](const serial::LineOptions&) -> std::unique_ptr<serial::LineDriver> {
        // Seen uses this flag to choose between the sent bytes and the screen. The driver owns
        // just the proxy, so line_ and its record outlive it.
        line_opened_ = true;
        return std::make_unique<LineProxy>(line_);
      }) {
  screen_.SetClearListener([this] { NoteStatusRow(); });
  line_.carrier_polled_ = options_.carrier_polled;
}

CallHarness::~CallHarness() = default;

CallHarness& CallHarness::Caller(std::string_view bytes) {
  steps_.push_back({Step::Kind::kCaller, std::string(bytes), {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::CallerBetweenLooks(std::string_view bytes, int found_none) {
  // The count is at least 1 because LineLooked decrements before it compares with 0; a count
  // starting at 0 would step past it.
  steps_.push_back(
      {Step::Kind::kCallerBetweenLooks, std::string(bytes), {}, 0, 0, {}, std::max(found_none, 1)});
  return *this;
}
CallHarness& CallHarness::StopReading() {
  steps_.push_back({Step::Kind::kStopReading, {}, {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::ReadAgain() {
  steps_.push_back({Step::Kind::kReadAgain, {}, {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::Sysop(platform::LocalKey key) {
  steps_.push_back({Step::Kind::kSysop, {}, key, 0, 0});
  return *this;
}
CallHarness& CallHarness::AfterSeeing(std::string_view text) {
  steps_.push_back({Step::Kind::kAfterSeeing, std::string(text), {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::Idle(double seconds) {
  const auto ticks = static_cast<uint32_t>(std::lround(seconds * platform::kTicksPerSecond));
  steps_.push_back({Step::Kind::kIdle, {}, {}, ticks, 0});
  return *this;
}
CallHarness& CallHarness::DropCarrierAfterCheck() {
  steps_.push_back({Step::Kind::kDropCarrierAfterCheck, {}, {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::DropCarrier() {
  steps_.push_back({Step::Kind::kDropCarrier, {}, {}, 0, 0});
  return *this;
}
CallHarness& CallHarness::Signal(int signal_number) {
  steps_.push_back({Step::Kind::kSignal, {}, {}, 0, signal_number});
  return *this;
}
CallHarness& CallHarness::SignalsAtOnce(std::initializer_list<int> signal_numbers) {
  std::vector<int> all(signal_numbers);
  if (all.empty()) return *this;
  steps_.push_back({Step::Kind::kSignal, {}, {}, 0, all.front(), {all.begin() + 1, all.end()}});
  return *this;
}

void CallHarness::Advance(uint32_t ticks) {
  // The time of day wraps at midnight while waited_ticks_ runs on: 20 ticks added at 5 before
  // midnight give 15. The sum is made in 64 bits so that it cannot overflow before the modulo.
  ticks_ = static_cast<uint32_t>((uint64_t{ticks_} + ticks) % platform::kTicksPerDay);
  waited_ticks_ += ticks;
  if (waited_ticks_ > kRunawayTicks) throw std::runtime_error("the call never ended");
}

double CallHarness::ElapsedSeconds() const {
  return static_cast<double>(waited_ticks_) / platform::kTicksPerSecond;
}

bool CallHarness::SourceReady(std::span<const platform::WaitSource> sources) const {
  for (const platform::WaitSource& source : sources) {
    // Bytes already in input_ do not count, so a door that waits without emptying the line first
    // sleeps on past them.
    if (source.descriptor == kLineDescriptor && !line_.arrived_.empty()) return true;
    if (source.descriptor == kLineOutputDescriptor && !line_.stalled_ && !line_.unsent_.empty()) {
      return true;
    }
    if (source.descriptor == kKeyboardDescriptor && keyboard_.waiting() > 0) return true;
    for (const auto& [descriptor, ready] : extra_sources_) {
      if (source.descriptor == descriptor && ready()) return true;
    }
  }
  return false;
}

void CallHarness::AddSource(int descriptor, std::function<bool()> ready) {
  extra_sources_.emplace_back(descriptor, std::move(ready));
}

void CallHarness::CarrierChecked() {
  // Carrier loss takes two phases: this arms it, and KeysLookedFor carries it out. Deliver stops
  // at this step and LineLooked passes it by, so it is still at the front when KeysLookedFor pops
  // it.
  if (!line_.carrier_lost_ && !steps_.empty() &&
      steps_.front().kind == Step::Kind::kDropCarrierAfterCheck) {
    drop_at_next_key_look_ = true;
  }
}

void CallHarness::KeysLookedFor() {
  if (!drop_at_next_key_look_) return;
  drop_at_next_key_look_ = false;
  line_.carrier_lost_ = true;
  steps_.pop_front();
  last_delivery_ = waited_ticks_;
}

// line_found_none_ holds the result of the previous look, so the bytes arrive at the question
// after an empty one. With found_none 2, the question after the first empty look counts down to 1,
// and the one after the second reaches 0 and fills arrived_. The decrement stands last in the
// condition, so it happens only when the earlier tests hold.
void CallHarness::LineLooked(bool found_none) {
  if (line_found_none_ && !steps_.empty() &&
      steps_.front().kind == Step::Kind::kCallerBetweenLooks && --steps_.front().found_none == 0) {
    for (char c : steps_.front().text) line_.arrived_.push_back(static_cast<uint8_t>(c));
    steps_.pop_front();
    last_delivery_ = waited_ticks_;
  }
  line_found_none_ = found_none;
}

bool CallHarness::Seen(std::string_view text) {
  if (line_opened_) {
    // The search resumes after the last match, so two AfterSeeing steps for the same text need it
    // sent twice. The screen search below has no such mark, and there one showing satisfies both.
    const size_t at = line_.sent_.find(text, seen_mark_);
    if (at == std::string::npos) return false;
    seen_mark_ = at + text.size();
    return true;
  }
  // A local call sends nothing: look at the sysop's screen instead.
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    if (screen_.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool CallHarness::Deliver() {
  // Conditions that are met are passed over within the same call, while a step that delivers
  // something ends it. So AfterSeeing("Enter: ").Caller("x\r") hands over the keys in the very
  // call that finds the prompt.
  while (!steps_.empty()) {
    Step& step = steps_.front();
    switch (step.kind) {
      case Step::Kind::kAfterSeeing:
        if (!Seen(step.text)) return false;
        steps_.pop_front();
        continue;
      case Step::Kind::kIdle:
        // The idle time starts when the step reaches the front, not when it is queued: reached at
        // 100 waited ticks with 50 to go, it holds until 150.
        if (!idle_until_) idle_until_ = waited_ticks_ + step.ticks;
        if (waited_ticks_ < *idle_until_) return false;
        idle_until_.reset();
        steps_.pop_front();
        continue;
      case Step::Kind::kCaller:
        for (char c : step.text) line_.arrived_.push_back(static_cast<uint8_t>(c));
        break;
      case Step::Kind::kCallerBetweenLooks:
      case Step::Kind::kDropCarrierAfterCheck:
        return false;  // comes only at the door's next look at the line
      case Step::Kind::kStopReading:
        line_.stalled_ = true;
        break;
      case Step::Kind::kReadAgain:
        line_.stalled_ = false;
        break;
      case Step::Kind::kSysop:
        keyboard_.Push(step.key);
        break;
      case Step::Kind::kDropCarrier:
        line_.carrier_lost_ = true;
        break;
      case Step::Kind::kSignal:
        // raise returns after the handler has run, so the door wakes with the signals already
        // noted. Without a handler, the default action would strike the test process itself.
        raise(step.signal_number);
        for (int more : step.more_signals) raise(more);
        break;
    }
    steps_.pop_front();
    last_delivery_ = waited_ticks_;
    return true;
  }
  return false;
}

void CallHarness::DoorWaits(std::span<const platform::WaitSource> sources, int max_ticks) {
  ++waits_;
  if (on_wait) on_wait(max_ticks);
  if (SourceReady(sources)) return;
  // One step per wait, so each arrives as the door gets round to it.
  if (Deliver()) return;
  uint32_t wait = static_cast<uint32_t>(std::max(max_ticks, 0));
  // Input wakes a real wait at once: an idle step that runs out inside this wait ends
  // it there, with the step after it delivered.
  if (idle_until_ && *idle_until_ - waited_ticks_ < wait) {
    // The subtraction cannot wrap, since Deliver has just found the idle time not yet over. If the
    // door offers to sleep 90 ticks and 20 are left, time moves 20 and the Deliver below passes on
    // to the next step.
    wait = static_cast<uint32_t>(*idle_until_ - waited_ticks_);
  }
  Advance(wait);
  // Whatever was due by now (an idle step that has run out) comes at the end of the wait.
  Deliver();
}

std::string CallHarness::Row(int row) const {
  std::string text = screen_.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int64_t CallHarness::WaitedTicksWhenSent(std::string_view text, size_t earlier) const {
  for (size_t i = 0; i < line_.sends_.size(); ++i) {
    // `earlier` goes down only on sends that hold the text, because && skips the decrement for the
    // others. A text split over two sends is not found.
    if (line_.sends_[i].find(text) != std::string::npos && earlier-- == 0) {
      return static_cast<int64_t>(line_.send_times_[i]);
    }
  }
  return -1;
}

void CallHarness::CheckNothingGathered(const char* wait) {
  if (serial_.SerialGathered() == 0) return;
  ADD_FAILURE() << "the door began " << wait << " with " << serial_.SerialGathered()
                << " bytes printed and not sent (the caller would wait for them); sent so far: "
                << ::testing::PrintToString(
                       line_.sent_.substr(line_.sent_.size() > 80 ? line_.sent_.size() - 80 : 0));
}

void CallHarness::NoteStatusRow() {
  std::string text = Row(25);
  text.erase(0, text.find_first_not_of(' '));
  // Just the last entry is compared, so a notice that returns after a blank row is listed again.
  if (status_rows_.empty() || status_rows_.back() != text) status_rows_.push_back(text);
}

void CallHarness::ClearSent() {
  // What the door has printed so far is forgotten too, sent or still gathered.
  serial_.SerialFlush();
  line_.sent_.clear();
  line_.sends_.clear();
  line_.send_times_.clear();
  // Left at its old value, the mark would lie beyond the emptied sent_, and Seen would miss new
  // output until it had grown past that point.
  seen_mark_ = 0;
}

doorkit::KitDevices CallHarness::devices() {
  return doorkit::KitDevices{clock_, screen_, keyboard_, serial_, shell};
}

doorkit::ExitReason CallHarness::RunKit(const std::function<void(doorkit::DoorKit&)>& body) {
  KitCaller caller;
  caller.caller_name = options_.caller_name;
  caller.location = "";
  caller.baud_text = options_.baud_text;
  caller.port_text = options_.port_text;
  caller.minutes_left = options_.minutes_left;
  doorkit::DoorMessages messages = DoorMessagesFor(caller);
  doorkit::DoorSettings settings = DoorSettingsOfTheDoor();
  if (tune_tables) tune_tables(messages, settings);

  doorkit::DoorKit kit(devices());
  try {
    kit.DoorInit(messages, settings, 2);
    ReplaceStartUpMessages(kit);
    body(kit);
    // LeaveDoor has to end in a DoorExit, as nothing is returned after the try block. A DoorExit
    // thrown earlier, from the body or from DoorInit, takes the same way out.
    kit.LeaveDoor(doorkit::ExitReason::kNormal);
  } catch (const doorkit::DoorExit& exit) {
    // No wait follows the end of the call, so the last notice is recorded here.
    NoteStatusRow();
    return exit.reason;
  }
}

}  // namespace hgp::testing
