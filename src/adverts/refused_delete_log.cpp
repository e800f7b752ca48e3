#include "adverts/refused_delete_log.hpp"

namespace hgp::adverts {

std::string RefusedDeleteLine(std::string_view caller_name, const platform::DateAndTime& when) {
  return std::string(caller_name) + " " + platform::TimeText(when) + " " +
         platform::DateText(when) + " User Attempted To Delete Advert.";
}

void LogRefusedDelete(call::DoorCall& call) {
  // Another node's lock may keep the door waiting here, outside the kit's waits: the
  // caller has what was printed so far meanwhile.
  call.kit.FlushOutput();
  const std::string log = call.door_path + "\\!BADPASS.LOG";
  if (!call.files.AppendLine(log, RefusedDeleteLine(call.caller.CallerName, call.wall_clock.Now()),
                             kLogLockWait)) {
    call.kit.CheckCall();  // the hang-up or the stop that ended the wait ends the call
    throw platform::DoorError(platform::kPathFileAccessError,
                              log + ": the wait for its lock was cut short");
  }
}

}  // namespace hgp::adverts
