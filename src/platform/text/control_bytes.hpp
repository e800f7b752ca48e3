// The control bytes the door sends, reads and interprets, by name, and the control texts
// the kit builds of them: one set for every layer, from the line's filter to the screens.
// Bytes that mean something only to one protocol (AVATAR's ^V and ^Y, the end of an ANSI
// music text, telnet's commands) keep their names beside the code that reads them.
#pragma once

#include <string_view>

namespace hgp::platform {

inline constexpr char kNul = 0;
inline constexpr char kBell = 7;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kLineFeed = 10;
inline constexpr char kFormFeed = 12;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEscape = 27;
inline constexpr char kDelete = 127;

// The end of every line, on the line and in the files.
inline constexpr std::string_view kCrLf = "\r\n";
// Backspace, blank, backspace: the character left of the cursor rubbed out.
inline constexpr std::string_view kDestructiveBackspace = "\b \b";

}  // namespace hgp::platform
