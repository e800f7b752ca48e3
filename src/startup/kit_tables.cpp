/*
 * Builds the texts and numbers the door kit starts with, and later swaps some of the texts. The
 * caller's facts are copied out of the record first and then laid among the fixed messages, while
 * the settings are the same for every caller. Nothing is remembered between calls, so a change to
 * the record after the copy does not reach a table already built. The replacement works on a live
 * kit and has to come after the start-up table is in place, or that table's wording would stand.
 */
#include "startup/kit_tables.hpp"

#include "platform/text/control_bytes.hpp"
#include "platform/text/pc_colours.hpp"

namespace hgp::startup {

namespace {
// The one CR LF, as a text to build the messages with.
const std::string kCrLf(platform::kCrLf);
using platform::kBackspace;
using platform::kFormFeed;

// An 80-column banner row with the emulation label over columns 66-72 and the
// multitasker label over columns 74-79.
std::string KitBanner(std::string_view emulation_label, std::string_view multitasker_label) {
  std::string banner = " Haggleport door kit";
  banner.resize(80, ' ');
  // Positions count from 0, so 65 is column 66 and 73 is column 74. Each label replaces as many
  // blanks as it has characters, which keeps the row at 80. An emulation label over 8 characters
  // would run under the multitasker label, and a multitasker label over 7 would lengthen the row.
  banner.replace(65, emulation_label.size(), emulation_label);
  banner.replace(73, multitasker_label.size(), multitasker_label);
  return banner;
}
}  // namespace

// The port must already be the chosen one: main writes the line choice's port text into the record
// before the call runs. An empty emulation text in the record replaces the default "1".
KitCallerFacts KitFactsOf(const call::CallerRecord& caller) {
  KitCallerFacts facts;
  facts.caller_name = caller.CallerName;
  facts.location = caller.Location;
  facts.baud_text = caller.BaudText;
  facts.port_text = caller.PortText;
  facts.emulation_text = caller.EmulationText;
  facts.minutes_left = caller.MinutesLeft;
  return facts;
}

doorkit::DoorMessages BuildDoorMessages(const KitCallerFacts& caller, int multitasker) {
  namespace message = doorkit::message;
  doorkit::DoorMessages m;
  m[message::kChatBegins] =
      std::string(1, kFormFeed) + kCrLf + kCrLf + "Sysop Chat Mode Entered...";
  // The blank after \xFE also ends the hex escape; an E right behind it would be read as one more
  // hex digit.
  m[message::kChatLocalNotice] = "\xFE ESC to End Chat Mode" + kCrLf;
  m[message::kChatGreeting] = kCrLf + "I'm the SysOp, I've come to have a chat..." + kCrLf;
  m[message::kChatSysopTypes] = "";
  m[message::kChatCallerTypes] = "";
  m[message::kChatEnds] = kCrLf + kCrLf + "Sysop Chat Mode Ended." + kCrLf;
  m[message::kInactivityWarning] =
      kCrLf + kCrLf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[message::kInactivityTimeout] = kCrLf + "**** User inactivity timeout, Hanging Up...";
  m[message::kErrorPrefix] = "ERROR: ";
  // The form feed is made a string first, because adding a single character to a literal would
  // move a pointer instead of joining text.
  m[message::kStopOrPauseHelp] =
      std::string(1, kFormFeed) + "Press S to Stop or P to Pause" + kCrLf;
  m[message::kPauseHelp] = std::string(1, kFormFeed) + "Press P to Pause" + kCrLf;
  m[message::kPauseKey] = "P";
  m[message::kStopKey] = "S";
  m[message::kHangingUp] = " Hanging Up...";
  m[message::kNoCarrier] = "No Carrier, Communication Lost.";
  m[message::kDataFileNotFound] = kCrLf + kCrLf + "Data file not found." + kCrLf;
  m[message::kReturningToBbs] = "  Returning to BBS...";
  m[message::kTimeExceededField] = "Exceeded  ";
  m[message::kTimeLimitExceeded] =
      kCrLf + kCrLf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + kCrLf + kCrLf;
  m[message::kMorePrompt] = "More Y/N ? ";
  m[message::kYesKey] = "Y";
  m[message::kNoKey] = "N";
  // Twelve backspaces go back over the 11 characters of "More Y/N ? " and one column more. Change
  // the count together with the prompt.
  m[message::kMorePromptErase] = std::string(12, kBackspace);
  m[message::kBanner] = KitBanner(doorkit::EmulationLabel(caller.emulation_text),
                                  doorkit::MultitaskerLabel(multitasker));
  // Padded to ten characters, the same width as "Exceeded  " and "Local Mode".
  m[message::kPausedField] = " Paused   ";
  m[message::kShellNotice] = kCrLf + "The Sysop has shelled to DOS...";
  m[message::kShellLocalNotice] =
      "Sysop DOS Shell Function:" + kCrLf + kCrLf + "Type EXIT to return to door";
  m[message::kShellReturned] = kCrLf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[message::kTimeWarning] =
      kCrLf + "**** Warning: Less than 2 minutes remaining this call." + kCrLf;
  m[message::kCallerName] = caller.caller_name;
  m[message::kLocation] = caller.location;
  m[message::kSpeed] = caller.baud_text;
  m[message::kPort] = caller.port_text;
  m[message::kEmulation] = caller.emulation_text;
  m[message::kMinutesLeft] = caller.minutes_left;
  m[message::kLocalModeField] = "Local Mode";
  m[message::kMinutesSuffix] = " min. ";
  return m;
}

doorkit::DoorSettings BuildDoorSettings() {
  namespace setting = doorkit::setting;
  doorkit::DoorSettings s;
  s[setting::kHangUpTicks] = 55;
  s[setting::kUnused2] = 15;
  s[setting::kInactivityLimit] = 999;
  s[setting::kCarrierLossTicks] = 18;
  s[setting::kUnused5] = 72;
  s[setting::kWindowBottom] = 23;
  s[setting::kWatchCarrier] = 1;
  s[setting::kStatusColour] =
      platform::AttributeOf(platform::PcColour::kLightCyan, platform::PcColour::kBlue);
  s[setting::kShowMinutes] = 1;
  s[setting::kUnused10] = 0;
  s[setting::kShellRow] = 5;
  s[setting::kSysopMayLeave] = 1;
  // 120 seconds matches the "Less than 2 minutes" in the kTimeWarning text, so the two change
  // together.
  s[setting::kWarningSeconds] = 120;
  s[setting::kSysopTimeKeys] = 1;
  s[setting::kUnused15] = 0;
  s[setting::kChatActive] = 0;
  s[setting::kStatusAreaShown] = 1;
  s[setting::kSpeedColumn] = 42;
  s[setting::kAvatar] = 1;
  s[setting::kReleaseTimeSlice] = 1;
  return s;
}

// The new banner carries no emulation or multitasker label, so those KitBanner placed are gone
// from here on. Empty texts blank the local chat notice and the greeting; messages not set here
// keep their start-up wording.
void ReplaceStartUpMessages(doorkit::DoorKit& kit) {
  kit.SetDoorMessage(doorkit::message::kBanner, TitleBanner());
  kit.SetDoorMessage(doorkit::message::kChatBegins,
                     "SysOp To User Chat Mode Entered, Press ESC To End Chat Mode.");
  kit.SetDoorMessage(doorkit::message::kChatLocalNotice, "");
  kit.SetDoorMessage(doorkit::message::kChatGreeting, "");
  kit.SetDoorMessage(doorkit::message::kShellNotice,
                     "The SysOp Has Shelled To DOS, Please Wait...");
}

std::string TitleBanner() {
  return " Haggleport V" + std::string(call::kVersionText) +
         "  -  classified adverts for your board";
}

}  // namespace hgp::startup
