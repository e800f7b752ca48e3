// Reads arbitrary bytes as a DOOR.SYS and as an EZYDROP.SEC, and takes every caller they
// give through the door's start: the line chosen, the kit's tables built, DoorInit on a
// machine of fakes (a clock that moves only when told, a line that carries nothing),
// then the call clock over two days from a minute before midnight. Stops at the first
// broken promise: a record without an alias, a port read one way by the line and
// another by the kit, a time limit outside the kit's range, a call that goes on with
// no time left, or one that ends for any reason but its time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "doorkit/control/door_kit.hpp"
#include "platform/clock.hpp"
#include "platform/local_keyboard.hpp"
#include "platform/local_screen.hpp"
#include "serial/serial_driver.hpp"
#include "startup/drop_file.hpp"
#include "startup/kit_tables.hpp"
#include "startup/line_choice.hpp"
#include "support/still_clock.hpp"

namespace {

using namespace hgp;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "drop_file_fuzz: %s\n", what);
  std::abort();
}

constexpr uint64_t kMinuteBeforeMidnight = platform::kTicksPerDay - 1092;
constexpr int64_t kHourOfTicks = 65543;
constexpr int kHours = 48;

void RunStart(const startup::DropFileReading& reading) {
  call::CallerRecord caller = reading.caller;
  if (caller.Alias.empty()) Fail("a caller without an alias");

  const startup::LineChoice choice =
      startup::ChooseLine(std::nullopt, reading.named_line, caller.PortText);
  caller.PortText = choice.port_text;
  const doorkit::DoorMessages messages = startup::BuildDoorMessages(startup::KitFactsOf(caller), 0);
  const doorkit::DoorSettings settings = startup::BuildDoorSettings();
  const int64_t limit = int64_t{doorkit::KitMinutes(caller.MinutesLeft)} * 60;
  if (limit > int64_t{doorkit::kMostCallMinutes} * 60 ||
      limit < -int64_t{doorkit::kMostCallMinutes} * 60) {
    Fail("minutes outside the kit's range");
  }

  testing::StillClock clock(kMinuteBeforeMidnight);
  platform::LocalScreen screen;
  platform::NoKeyboard keyboard;
  serial::SerialDriver line([](const serial::LineOptions&) { return serial::MakeNullLine(); });
  doorkit::DoorKit kit(doorkit::KitDevices{clock, screen, keyboard, line, nullptr});
  try {
    int driver_mode = 0, open_status = 0;
    kit.DoorInit(messages, settings, driver_mode, 2, open_status);
    if (kit.local_mode() != (choice.port_text == "0")) Fail("the line and the kit disagree");
    if (kit.time_limit() != limit) Fail("the time limit is not the minutes read");
    if (limit <= 0) Fail("a call without minutes went on past its start");
    for (int hour = 0; hour < kHours; ++hour) {
      clock.Advance(kHourOfTicks);
      if (!kit.GetKey().empty()) Fail("a key from nowhere");
      if (kit.RemainingSeconds() <= 0) Fail("the call goes on with no time left");
    }
  } catch (const doorkit::DoorExit& exit) {
    if (exit.reason != doorkit::ExitReason::kTimeLimit) Fail("the call ended but not on time");
  }
}

void ReadAs(std::string_view tail, std::string_view bytes) {
  const startup::DropFileResult result = startup::ReadDropFile(
      tail, [](std::string_view) { return platform::EntryKind::kFile; },
      [bytes](std::string_view, size_t limit) { return std::string(bytes.substr(0, limit)); });
  if (const auto* reading = std::get_if<startup::DropFileReading>(&result)) RunStart(*reading);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadAs("C:\\BBS\\DOOR.SYS", bytes);
  ReadAs("C:\\BBS\\EZYDROP.SEC", bytes);
  return 0;
}
