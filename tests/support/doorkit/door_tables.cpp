/*
 * Builds what a door kit is started with: a message table and a settings table, both filled by
 * entry number counting from 1, and afterwards the messages that are swapped in the running kit.
 * The message table mixes fixed texts with the caller's own strings, which go in unchanged except
 * for the banner row, where the emulation text is first turned into a label. The first two
 * functions return fresh tables, while the last one works on a kit passed by reference, so it
 * needs one that has already been started.
 */
#include "support/doorkit/door_tables.hpp"

#include <string_view>

#include "platform/text/control_bytes.hpp"

namespace hgp::testing {

namespace {
// The one CR LF, as a text to build the messages with.
const std::string kCrLf(platform::kCrLf);
using platform::kBackspace;
using platform::kFormFeed;

// The banner row with the emulation label over columns 66-72 and the multitasker label
// over columns 74-79 (plain DOS: no multitasker).
std::string KitBanner(std::string_view emulation_label) {
  // Padding to 80 blanks first gives both labels a place to overwrite. Positions count from 0, so
  // a label of 7 characters at 65 covers columns 66 to 72, and the row keeps its width because as
  // many blanks go as characters come.
  std::string banner = " Haggleport door kit";
  banner.resize(80, ' ');
  banner.replace(65, emulation_label.size(), emulation_label);
  const std::string_view multitasker_label = doorkit::MultitaskerLabel(0);
  banner.replace(73, multitasker_label.size(), multitasker_label);
  return banner;
}
}  // namespace

doorkit::DoorMessages DoorMessagesFor(const KitCaller& caller) {
  doorkit::DoorMessages m;
  m[1] = std::string(1, kFormFeed) + kCrLf + kCrLf + "Sysop Chat Mode Entered...";
  // std::string(1, kFormFeed) makes a text of the single control character, so that + joins texts
  // instead of adding to a character's number.
  m[2] = "\xFE ESC to End Chat Mode" + kCrLf;
  // The blank after \xFE is needed: a hex escape takes every hex digit that follows, so an E
  // directly after it would be read as part of the number.
  m[3] = kCrLf + "I'm the SysOp, I've come to have a chat..." + kCrLf;
  m[4] = "";
  m[5] = "";
  m[6] = kCrLf + kCrLf + "Sysop Chat Mode Ended." + kCrLf;
  m[7] = kCrLf + kCrLf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = kCrLf + "**** User inactivity timeout, Hanging Up...";
  m[9] = "ERROR: ";
  m[10] = std::string(1, kFormFeed) + "Press S to Stop or P to Pause" + kCrLf;
  m[11] = std::string(1, kFormFeed) + "Press P to Pause" + kCrLf;
  m[12] = "P";
  m[13] = "S";
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[16] = kCrLf + kCrLf + "Data file not found." + kCrLf;
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = kCrLf + kCrLf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + kCrLf + kCrLf;
  m[20] = "More Y/N ? ";
  m[21] = "Y";
  m[22] = "N";
  m[23] = std::string(12, kBackspace);
  // Derived from the same field that m[34] carries as plain text, so the label and the text cannot
  // disagree.
  m[24] = KitBanner(doorkit::EmulationLabel(caller.emulation_text));
  m[25] = " Paused   ";
  m[26] = kCrLf + "The Sysop has shelled to DOS...";
  m[27] = "Sysop DOS Shell Function:" + kCrLf + kCrLf + "Type EXIT to return to door";
  m[28] = kCrLf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = kCrLf + "**** Warning: Less than 2 minutes remaining this call." + kCrLf;
  m[30] = caller.caller_name;
  m[31] = caller.location;
  m[32] = caller.baud_text;
  m[33] = caller.port_text;
  m[34] = caller.emulation_text;
  m[35] = caller.minutes_left;
  m[36] = "Local Mode";
  m[37] = " min. ";
  return m;
}

doorkit::DoorSettings DoorSettingsOfTheDoor() {
  const int16_t values[20] = {55, 15, 999, 18, 72, 23, 1, 27, 1, 0,
                              5,  1,  120, 1,  0,  0,  1, 42, 1, 1};
  doorkit::DoorSettings s;
  // The array counts from 0 and the table from 1: values[0], 55, becomes s[1], and values[19], 1,
  // becomes s[20].
  for (int i = 1; i <= 20; ++i) s[i] = values[i - 1];
  return s;
}

void ReplaceStartUpMessages(doorkit::DoorKit& kit) {
  kit.SetDoorMessage(doorkit::message::kBanner,
                     " Haggleport V1.41  -  classified adverts for your board");
  kit.SetDoorMessage(doorkit::message::kChatBegins,
                     "SysOp To User Chat Mode Entered, Press ESC To End Chat Mode.");
  // An empty text still replaces the entry; leaving the call out would keep the text the kit was
  // started with.
  kit.SetDoorMessage(doorkit::message::kChatLocalNotice, "");
  kit.SetDoorMessage(doorkit::message::kChatGreeting, "");
  kit.SetDoorMessage(doorkit::message::kShellNotice,
                     "The SysOp Has Shelled To DOS, Please Wait...");
}

}  // namespace hgp::testing
