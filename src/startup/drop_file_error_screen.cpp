// The drop-file error screen, written as plain lines without the door kit.
#include "startup/drop_file_error_screen.hpp"

namespace hgp::startup {

namespace {

// Erasing the screen does not move the cursor, so the second sequence sends it to the top left
// corner.
constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kYellowOnBlack = "\x1b[1;33;40m";
constexpr std::string_view kNormal = "\x1b[0m";

constexpr std::string_view kExplanation[] = {
    "",
    "You MUST use the DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CHAIN.TXT or EZYDROP.SEC",
    "drop-file. These are the only drop-files that Bulwark supports.",
    "",
    "If this is a problem for you, feel free to E-Mail me on the",
    "below E-Mail address, or call one of our support BBS's and",
    "ask them to pass it on to me. I can add support for more kinds",
    "of drop-files if need be. A sample drop-file would also be good",
    "to help me make this software read it. Sorry for any inconveniance.",
    "",
};

constexpr std::string_view kContactAddress =
    "the Haggleport developers, on the project's issue tracker";
constexpr std::string_view kContactDetails =
    "(send the drop file and the command line your BBS used)";

}  // namespace

// Every DropFileError gets this one sentence, even a file that is there but too short. The caller
// in main logs the precise reason and appends it below this screen. Escape sequences go out for
// kTerminal only, so kPlain text can be kept in a log as it is.
void WriteDropFileErrorScreen(std::ostream& out, std::string_view drop_file_path,
                              ErrorScreenStyle style) {
  const bool terminal = style == ErrorScreenStyle::kTerminal;
  if (terminal) out << kClearScreen;
  out << '\n';
  out << "ERROR - File Not Found: " << drop_file_path << " or BBS type not recognized.\n";
  for (std::string_view line : kExplanation) out << line << '\n';
  out << "Please report this problem to: ";
  if (terminal) out << kYellowOnBlack;
  out << kContactAddress << '\n' << kContactDetails;
  // The colours are reset before the line end, since a terminal that scrolls may fill the new row
  // with the current background.
  if (terminal) out << kNormal;
  out << '\n';
  out.flush();
}

}  // namespace hgp::startup
