/*
 * Builds a refusal line from the caller's name and a single reading of the clock, so its time and
 * date agree even at midnight, and appends it.
 */
#include "adverts/refused_delete_log.hpp"

namespace hgp::adverts {

std::string RefusedDeleteLine(std::string_view caller_name, const platform::DateAndTime& when) {
  return std::string(caller_name) + " " + platform::TimeText(when) + " " +
         platform::DateText(when) + " User Attempted To Delete Advert.";
}

void LogRefusedDelete(call::DoorCall& call) {
  call.files.AppendLine(call.door_path + "\\!BADPASS.LOG",
                        RefusedDeleteLine(call.caller.CallerName, call.wall_clock.Now()));
}

}  // namespace hgp::adverts
