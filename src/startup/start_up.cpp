#include "startup/start_up.hpp"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "startup/caller_registry.hpp"
#include "startup/door_call.hpp"
#include "startup/door_config.hpp"
#include "startup/kit_tables.hpp"
#include "startup/probe_file.hpp"
#include "startup/screen_file.hpp"

namespace hgp::startup {

namespace {

// The optional screen before the registry, and its invisible prompt for Enter.
void ExecuteScreen(DoorCall& call) {
  const std::string screen = call.door_path + "\\HGP-EXEC.ANS";
  if (ProbeFile(call.files, screen) == Presence::kAbsent) {
    call.kit.ClearScreen();
    return;
  }
  ShowScreenFile(call.kit, call.files, screen);
  call.kit.SetColour(7, 0);
  std::string answer;
  int foreground = 0, background = 0, length = 1;
  call.kit.InputLine("Enter: ", answer, foreground, background, length);
}

// From the configuration to the first screen of the call.
NextScreen FirstScreen(DoorCall& call) {
  if (ProbeFile(call.files, kConfigFile) == Presence::kAbsent) return FirstRunSetup(call);
  ReadDoorConfig(call);
  ExecuteScreen(call);
  if (!RegisterCaller(call)) {
    call.tell_sysop(std::string(kRegistryFile) + " is full (caller number " +
                    std::to_string(kHighestCallerNumber) + " is given): new caller " +
                    call.caller.CallerName + " was turned away");
    call.kit.PrintLine(kRegistryFullText);
    call.kit.Pause(2);
    return {NextScreen::Id::kExit};
  }
  if (std::optional<NextScreen> refused = CheckLockOut(call)) return *refused;
  // FIXME: the mailbox scan goes here once mail is built; until then, the menu.
  return {NextScreen::Id::kMainMenu};
}

// The sysop hears what failed and why; the caller sees the fatal-error screen's number.
[[noreturn]] void Fatal(DoorCall& call, int number, std::string_view reason) {
  call.tell_sysop("fatal error " + std::to_string(number) + " (" +
                  std::string(platform::ErrorNumberName(number)) + ") in the call of " +
                  call.caller.CallerName + ": " + std::string(reason));
  FatalErrorScreen(call, number);
}

}  // namespace

doorkit::ExitReason RunCall(CallerRecord& caller, const doorkit::KitDevices& devices,
                            platform::Files& files, const TellSysop& tell_sysop) {
  const int multitasker = doorkit::DetectMultitasker();
  const doorkit::DoorMessages messages = BuildDoorMessages(KitFactsOf(caller), multitasker);
  const doorkit::DoorSettings settings = BuildDoorSettings();

  doorkit::DoorKit kit(devices);
  DoorCall call{kit, files, caller, "", "", false, tell_sysop};
  try {
    int driver_mode = 0, open_status = 0;
    kit.DoorInit(messages, settings, driver_mode, 2, open_status);
    // From here on every unexpected failure reaches the fatal-error screen.
    try {
      ReplaceStartUpMessages(kit);
      RunScreens(call, FirstScreen(call));
    } catch (const platform::DoorError& error) {
      Fatal(call, error.number(), error.what());
    } catch (const std::bad_alloc& error) {
      Fatal(call, platform::kOutOfMemory, error.what());
    } catch (const std::length_error& error) {
      Fatal(call, platform::kOutOfStringSpace, error.what());
    } catch (const std::out_of_range& error) {
      Fatal(call, platform::kSubscriptOutOfRange, error.what());
    } catch (const std::system_error& error) {
      Fatal(call, platform::ErrorNumberFromErrno(error.code().value()), error.what());
    } catch (const std::exception& error) {
      // Nothing the door knows by name: still an orderly end, with the catch-all number.
      Fatal(call, platform::kIllegalFunctionCall, error.what());
    }
  } catch (const doorkit::DoorExit& exit) {
    return exit.reason;
  }
  return doorkit::ExitReason::kNormal;  // not reached: every screen ends in LeaveDoor
}

}  // namespace hgp::startup
