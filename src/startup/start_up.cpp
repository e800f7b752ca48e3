#include "startup/start_up.hpp"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "call/door_call.hpp"
#include "call/probe_file.hpp"
#include "call/screen_file.hpp"
#include "call/wait_for_enter.hpp"
#include "hub/hub_screens.hpp"
#include "hub/screen_loop.hpp"
#include "platform/text/pc_colours.hpp"
#include "startup/caller_registry.hpp"
#include "startup/door_config.hpp"
#include "startup/kit_tables.hpp"

namespace hgp::startup {

using platform::PcColour;

namespace {

// The optional screen before the registry, and its invisible prompt for Enter.
void ExecuteScreen(call::DoorCall& call) {
  const std::optional<call::ProbedFile> screen =
      call::ReadIfPresent(call.files, call.door_path + "\\HGP-EXEC.ANS", call::kScreenFileLimit);
  if (!screen) {
    call.kit.ClearScreen();
    return;
  }
  call::ShowScreenBytes(call.kit, screen->bytes);
  call.kit.SetColour(PcColour::kLightGrey, PcColour::kBlack);
  call::WaitForEnter(call.kit, "Enter: ");
}

// From the configuration to the first screen of the call.
call::NextScreen FirstScreen(call::DoorCall& call) {
  const std::optional<call::ProbedFile> config =
      call::ReadIfPresent(call.files, kConfigFile, kConfigReadLimit);
  if (!config) return FirstRunSetup(call);
  ReadDoorConfig(call, *config);
  ExecuteScreen(call);
  if (!RegisterCaller(call)) {
    call.tell_sysop(std::string(kRegistryFile) + " is full (caller number " +
                    std::to_string(kHighestCallerNumber) + " is given): new caller " +
                    call.caller.CallerName + " was turned away");
    call.kit.PrintLine(kRegistryFullText);
    call.kit.Pause(2);
    return call::Exit{};
  }
  if (std::optional<call::NextScreen> refused = CheckLockOut(call)) return *refused;
  // Every caller's mailbox is scanned at log-on, mail or none; the menu comes after it.
  return call::ReadMail{};
}

// The sysop hears what failed and why; the caller sees the fatal-error screen's number.
[[noreturn]] void Fatal(call::DoorCall& call, int number, std::string_view reason) {
  call.tell_sysop("fatal error " + std::to_string(number) + " (" +
                  std::string(platform::ErrorNumberName(number)) + ") in the call of " +
                  call.caller.CallerName + ": " + std::string(reason));
  hub::FatalErrorScreen(call, number);
}

}  // namespace

doorkit::ExitReason RunCall(call::CallerRecord& caller, const doorkit::KitDevices& devices,
                            platform::Files& files, const platform::WallClock& wall_clock,
                            const call::TellSysop& tell_sysop) {
  const int multitasker = doorkit::DetectMultitasker();
  const doorkit::DoorMessages messages = BuildDoorMessages(KitFactsOf(caller), multitasker);
  const doorkit::DoorSettings settings = BuildDoorSettings();

  doorkit::DoorKit kit(devices);
  call::DoorCall call{kit, files, wall_clock, caller, "", "", false, tell_sysop};
  try {
    kit.DoorInit(messages, settings, 2);
    // From here on every unexpected failure reaches the fatal-error screen.
    try {
      ReplaceStartUpMessages(kit);
      hub::RunScreens(call, FirstScreen(call));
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
