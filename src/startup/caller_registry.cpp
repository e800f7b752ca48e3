#include "startup/caller_registry.hpp"

#include <string>

#include "call/probe_file.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"
#include "startup/registry_scan.hpp"

namespace hgp::startup {

std::string PadCallerNumber(std::string number) {
  return platform::ZeroPadded(number, 3);
}

std::optional<std::string> RegisterCaller(call::DoorCall& call) {
  // Another node's lock may keep the door waiting here for seconds, outside the kit's
  // waits: the caller has what was printed so far meanwhile.
  call.kit.FlushOutput();
  // The append side creates the registry when it is missing; its lock keeps a second
  // node out until this caller has been found or added.
  platform::FileWriter append = call.files.OpenForAppending(kRegistryFile);
  if (!append.LockExclusive(kRegistryLockWait)) {
    call.kit.CheckCall();  // the hang-up or the stop that ended the wait ends the call
    throw platform::DoorError(platform::kPathFileAccessError,
                              std::string(kRegistryFile) + ": the wait for its lock was cut short");
  }
  RegistryScan scan(call.caller.CallerName);
  call.files.ReadInPieces(kRegistryFile, kRegistryLimit,
                          [&scan](std::string_view piece) { scan.Feed(piece); });
  scan.Finish(append.path());  // a name without a number line fails with 62
  std::optional<std::string> number = scan.number();
  if (!number) {
    const int32_t next = platform::ReadLeadingDigits(scan.last_number(), kHighestCallerNumber) + 1;
    if (next > kHighestCallerNumber) return std::nullopt;
    number = std::to_string(next);
    // A hand-edited registry may lack the ending of its last line; without one the new
    // name would run into that number and neither pair could be read back.
    std::string pair = scan.ends_its_line() ? "" : "\r\n";
    pair += call.caller.CallerName + "\r\n" + *number + "\r\n";
    // One write, so no other node's pair lands inside this one; and when the disk takes
    // only part of it, the part is taken back: a name without its number would end every
    // later call with 62, half a number would give later callers numbers twice.
    try {
      append.Write(pair);
      append.Sync();
    } catch (const platform::DoorError&) {
      try {
        append.Truncate(scan.size());
      } catch (const platform::DoorError&) {
        // The failure that matters is the first one; it goes on to the fatal-error screen.
      }
      throw;
    }
  }
  append.Close();
  call.caller.CallerNumber = PadCallerNumber(*number);
  return call.caller.CallerNumber;
}

std::optional<call::NextScreen> CheckLockOut(call::DoorCall& call) {
  const std::optional<call::ProbedFile> file =
      call::ReadIfPresent(call.files, kLockOutFile, kLockOutLimit);
  if (!file) return std::nullopt;
  platform::LineReader list(file->bytes, platform::LineBreaks::kCrLfOrLf, file->host);
  const std::string name = platform::UpperCase(call.caller.CallerName);
  while (!list.AtEnd()) {
    const std::string entry = platform::UpperCase(list.ReadLine());
    if (entry == call.caller.CallerNumber || entry == name) {
      call.kit.PrintLine("You are not allowed in this door.");
      call.kit.Pause(2);
      return call::Exit{};
    }
  }
  return std::nullopt;
}

}  // namespace hgp::startup
