// What every drop-file fuzz target checks of a caller its reader gives: the line chosen
// as the program chooses it, the kit's tables built, DoorInit on a machine of fakes (a
// clock that moves only when told, a line that carries nothing), then the call clock
// over two days from a minute before midnight. Stops at the first broken promise: a
// record without an alias or with a line break in a field, a port read one way by the
// line and another by the kit, a time limit outside the kit's range, a call that goes
// on with no time left, or one that ends for any reason but its time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "doorkit/control/door_kit.hpp"
#include "platform/files/line_reader.hpp"
#include "platform/pc/clock.hpp"
#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/local_screen.hpp"
#include "serial/serial_driver.hpp"
#include "startup/drop_file.hpp"
#include "startup/kit_tables.hpp"
#include "startup/line_choice.hpp"
#include "support/platform/still_clock.hpp"

namespace hgp::fuzzing {

[[noreturn]] inline void Fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// The handles a fuzzed DOOR32.SYS may name: 7 is a stream socket, 8 a terminal, the
// rest are not open. No real descriptor is looked at.
inline serial::HandleKind FakeHandles(int handle) {
  if (handle == 7) return serial::HandleKind::kStreamSocket;
  if (handle == 8) return serial::HandleKind::kTerminal;
  return serial::HandleKind::kNotOpen;
}

// The reader's result for `bytes` read as the drop file at `path`.
inline startup::DropFileResult ReadAs(std::string_view path, std::string_view bytes) {
  return startup::ReadDropFile(
      path, [](std::string_view) { return platform::EntryKind::kFile; },
      [bytes](std::string_view, size_t limit) { return std::string(bytes.substr(0, limit)); });
}

// Line `number` (from 1) of `bytes` as the reader splits them (at CR LF or LF); empty
// past the end.
inline std::string LineOf(std::string_view bytes, size_t number) {
  platform::LineReader reader(std::string(bytes.substr(0, startup::kDropFileBytes)),
                              platform::LineBreaks::kCrLfOrLf);
  std::string line;
  for (size_t n = 1; n <= number; ++n) {
    if (reader.AtEnd()) return std::string();
    line = reader.ReadLine();
  }
  return line;
}

// The start of the call for `reading`, as far as the kit's clock. `target` names the
// fuzz target in what it reports.
inline void RunStart(const char* target, const startup::DropFileReading& reading) {
  call::CallerRecord caller = reading.caller;
  if (caller.Alias.empty()) Fail(target, "a caller without an alias");
  for (const std::string* field : {&caller.CallerName, &caller.Alias, &caller.PortText,
                                   &caller.BaudText, &caller.MinutesLeft}) {
    if (field->find('\n') != std::string::npos) Fail(target, "a line break inside a field");
  }

  const auto chosen = startup::ChooseCallLine(std::nullopt, reading, FakeHandles);
  if (const auto* refused = std::get_if<startup::LineChoiceError>(&chosen)) {
    if (!reading.door32_line) Fail(target, "only DOOR32.SYS may leave the line unchosen");
    if (refused->message.find("--line") == std::string::npos) {
      Fail(target, "a refusal that does not say which option to give");
    }
    return;
  }
  const startup::LineChoice& choice = std::get<startup::LineChoice>(chosen);
  caller.PortText = choice.port_text;
  const doorkit::DoorMessages messages = startup::BuildDoorMessages(startup::KitFactsOf(caller), 0);
  const doorkit::DoorSettings settings = startup::BuildDoorSettings();
  const int64_t limit = int64_t{doorkit::KitMinutes(caller.MinutesLeft)} * 60;
  if (limit > int64_t{doorkit::kMostCallMinutes} * 60 ||
      limit < -int64_t{doorkit::kMostCallMinutes} * 60) {
    Fail(target, "minutes outside the kit's range");
  }

  constexpr uint64_t kMinuteBeforeMidnight = platform::kTicksPerDay - 1092;
  constexpr int64_t kHourOfTicks = 65543;
  constexpr int kHours = 48;
  testing::StillClock clock(kMinuteBeforeMidnight);
  platform::LocalScreen screen;
  platform::NoKeyboard keyboard;
  serial::SerialDriver line([](const serial::LineOptions&) { return serial::MakeNullLine(); });
  doorkit::DoorKit kit(doorkit::KitDevices{clock, screen, keyboard, line, nullptr});
  try {
    kit.DoorInit(messages, settings, 2);
    if (kit.local_mode() != (choice.port_text == "0"))
      Fail(target, "the line and the kit disagree");
    if (kit.time_limit() != limit) Fail(target, "the time limit is not the minutes read");
    if (limit <= 0) Fail(target, "a call without minutes went on past its start");
    for (int hour = 0; hour < kHours; ++hour) {
      clock.Advance(kHourOfTicks);
      if (!kit.GetKey().empty()) Fail(target, "a key from nowhere");
      if (kit.RemainingSeconds() <= 0) Fail(target, "the call goes on with no time left");
    }
  } catch (const doorkit::DoorExit& exit) {
    if (exit.reason != doorkit::ExitReason::kTimeLimit)
      Fail(target, "the call ended but not on time");
  }
}

}  // namespace hgp::fuzzing
