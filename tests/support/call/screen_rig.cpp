/*
 * Runs one screen on a scripted line and a still clock, then measures what happened. The
 * constructor ties the clock, the line and the serial driver together. Run builds a new kit each
 * time, calls the screen and notes the ticks at its start and end, which the timing methods read
 * afterwards. The clock, the local screen and the line outlive a run.
 */
#include "support/call/screen_rig.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/doorkit/call_harness.hpp"
#include "support/doorkit/door_tables.hpp"
#include "support/serial/line_proxy.hpp"

namespace hgp::testing {

namespace {
// The caller's facts the kit takes, from the caller's record.
KitCaller KitCallerOf(const call::CallerRecord& caller) {
  return KitCaller{caller.CallerName, caller.Location,      caller.BaudText,
                   caller.PortText,   caller.EmulationText, caller.MinutesLeft};
}
}  // namespace

ScreenRig::ScreenRig(std::string_view caller_name)
    : caller(CallerNamed(caller_name)),
      clock_(TicksAt(14, 0, 0)),
      serial_([this](const serial::LineOptions&) -> std::unique_ptr<serial::LineDriver> {
        return std::make_unique<LineProxy>(line_);
      }) {
  caller.CallerNumber = "001";
  // The hooks capture this, so the rig must stay where it was built. Bytes still gathered when a
  // wait begins would reach the caller late, so they fail the test.
  clock_.before_wait = [this] {
    if (serial_.SerialGathered() > 0) {
      ADD_FAILURE() << "the screen began a wait with " << serial_.SerialGathered()
                    << " bytes printed and not sent";
    }
  };
  clock_.after_wait = [this] { line_.DoorWaits(); };
  line_.now = [this] { return clock_.ticks(); };
}

ScreenRig& ScreenRig::Types(std::string_view keys) {
  line_.Type(keys);
  return *this;
}

std::optional<call::NextScreen> ScreenRig::Run(
    const std::function<call::NextScreen(call::DoorCall&)>& screen) {
  doorkit::DoorKit kit(doorkit::KitDevices{clock_, screen_, keyboard_, serial_, nullptr});
  exit_reason_.reset();
  try {
    kit.DoorInit(DoorMessagesFor(KitCallerOf(caller)), DoorSettingsOfTheDoor(), 2);
    ReplaceStartUpMessages(kit);
    // Flushed before ClearSent, or these bytes would turn up later in sent().
    serial_.SerialFlush();  // the kit's own start-up codes, left out with the rest
    line_.ClearSent();
    platform::Files files = home.FilesIn(start_directory);
    call::DoorCall call{kit, files, wall_clock, caller, door_path, sysop_name, quiet_menu};
    started_at_ = clock_.ticks();
    call::NextScreen next = screen(call);
    // The next screen's first wait would send what this one printed last.
    serial_.SerialFlush();
    ended_at_ = clock_.ticks();
    // Carried over to the next Run; a call that ends in DoorExit does not get here.
    quiet_menu = call.quiet_menu;
    return next;
  } catch (const doorkit::DoorExit& exit) {
    ended_at_ = clock_.ticks();
    exit_reason_ = exit.reason;
    return std::nullopt;
  }
}

std::string ScreenRig::Row(int row) const {
  std::string text = screen_.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

double ScreenRig::SecondsAfter(std::string_view text) const {
  const size_t found = sent().find(text);
  if (found == std::string::npos || text.empty()) {
    ADD_FAILURE() << ::testing::PrintToString(std::string(text)) << " was never sent";
    return -1;
  }
  // The tick of the text's last byte: five characters found at 100 ask for byte 104. Empty text is
  // turned away above, since size() - 1 would wrap.
  const uint64_t sent_at = line_.TicksWhenSent(found + text.size() - 1);
  return static_cast<double>(ended_at_ - sent_at) / platform::kTicksPerSecond;
}

double ScreenRig::ElapsedSeconds() const {
  return static_cast<double>(clock_.ticks() - started_at_) / platform::kTicksPerSecond;
}

}  // namespace hgp::testing
