// Reads arbitrary bytes as a DOOR32.SYS (or, when line 1 is a COM port, the DOOR.SYS of
// node 32), takes every caller it gives through the door's start (drop_file_start.hpp),
// and holds the line choice to its rules: comm type 0 is a
// local call, 2 on a stream socket is a line on exactly that handle, 1 on a terminal is
// that terminal, anything else is refused unless --line is given, and --line always wins.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "drop_file_start.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace {

using namespace hgp;
using Kind = serial::LineSpec::Kind;
constexpr const char* kTarget = "door32_sys_fuzz";

void CheckLine(std::string_view bytes, const startup::DropFileReading& reading) {
  // A DOOR.SYS numbered for node 32: its first line is a COM port.
  const bool door_sys =
      platform::UpperCase(platform::TrimBlanks(fuzzing::LineOf(bytes, 1))).starts_with("COM");
  if (door_sys != (reading.caller.DropFileKind == call::DropFileFormat::kDoorSys)) {
    fuzzing::Fail(kTarget, "a COM port on line 1 and the kind read disagree");
  }
  if (door_sys) return;
  if (!reading.door32_line) fuzzing::Fail(kTarget, "DOOR32.SYS gave no line of its own");
  const int32_t comm_type = platform::ReadKitNumber(fuzzing::LineOf(bytes, 1));
  const int32_t handle = platform::ReadKitNumber(fuzzing::LineOf(bytes, 2));
  const auto chosen = startup::ChooseCallLine(std::nullopt, reading, fuzzing::FakeHandles);
  const auto* choice = std::get_if<startup::LineChoice>(&chosen);
  const bool expected =
      comm_type == 0 || (comm_type == 2 && handle == 7) || (comm_type == 1 && handle == 8);
  if ((choice != nullptr) != expected) fuzzing::Fail(kTarget, "a line chosen against the rules");
  if (choice != nullptr) {
    if ((comm_type == 0) != (choice->port_text == "0")) {
      fuzzing::Fail(kTarget, "a local call that is not port 0, or a line that is");
    }
    if (comm_type == 2 && (choice->line.handle != 7 || (choice->line.kind != Kind::kTelnet &&
                                                        choice->line.kind != Kind::kSocket))) {
      fuzzing::Fail(kTarget, "the socket line is not the handle the file gave");
    }
    if (comm_type == 1 && choice->line.kind != Kind::kSerial) {
      fuzzing::Fail(kTarget, "the serial line is not a terminal");
    }
  }
  serial::LineSpec explicit_line;
  explicit_line.kind = Kind::kSocket;
  explicit_line.handle = 3;
  const auto given = startup::ChooseCallLine(explicit_line, reading, fuzzing::FakeHandles);
  const auto* over = std::get_if<startup::LineChoice>(&given);
  if (over == nullptr || over->line.kind != Kind::kSocket || over->line.handle != 3) {
    fuzzing::Fail(kTarget, "--line did not win");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const startup::DropFileResult result = fuzzing::ReadAs("/srv/bbs/node1/door32.sys", bytes);
  if (const auto* reading = std::get_if<startup::DropFileReading>(&result)) {
    fuzzing::RunStart(kTarget, *reading);
    CheckLine(bytes, *reading);
  }
  return 0;
}
