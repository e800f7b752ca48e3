// The screen for a drop file that is missing or not one the door reads. It is for the
// sysop only (the local console, or stderr when there is none): no line to the caller
// is open yet, and none is ever opened for it.
#pragma once

#include <ostream>
#include <string_view>

namespace hgp::startup {

// kTerminal clears the screen first and shows the contact lines in yellow on black;
// kPlain writes the bare text, for a log or a pipe.
enum class ErrorScreenStyle { kPlain, kTerminal };

void WriteDropFileErrorScreen(std::ostream& out, std::string_view drop_file_path,
                              ErrorScreenStyle style);

}  // namespace hgp::startup
