/*
 * Renders the error screen for a drop file that cannot be used and checks it byte for byte, in a
 * plain style and in a terminal style. Screen writes either style into a string for one fixed
 * path. The plain text must begin with kBody, and the contact text after it is reused to build the
 * expected terminal text, so the contact itself is not spelled out here.
 */
#include "startup/drop_file_error_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace hgp::startup {
namespace {

const std::string kBody =
    "\n"
    "ERROR - File Not Found: C:\\BBS\\CALLINFO.BBS  or BBS type not recognized.\n"
    "\n"
    "You MUST use the DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CHAIN.TXT or EZYDROP.SEC\n"
    "drop-file. These are the only drop-files that Bulwark supports.\n"
    "\n"
    "If this is a problem for you, feel free to E-Mail me on the\n"
    "below E-Mail address, or call one of our support BBS's and\n"
    "ask them to pass it on to me. I can add support for more kinds\n"
    "of drop-files if need be. A sample drop-file would also be good\n"
    "to help me make this software read it. Sorry for any inconveniance.\n"
    "\n"
    "Please report this problem to: ";

std::string Screen(ErrorScreenStyle style) {
  std::ostringstream out;
  // A trailing blank kept from the tail shows up before " or".
  WriteDropFileErrorScreen(out, "C:\\BBS\\CALLINFO.BBS ", style);
  return out.str();
}

TEST(DropFileErrorScreen, PlainTextHasNoControlCodes) {
  const std::string screen = Screen(ErrorScreenStyle::kPlain);
  ASSERT_TRUE(screen.starts_with(kBody)) << screen;
  const std::string contact = screen.substr(kBody.size());
  EXPECT_EQ(contact.find('\x1b'), std::string::npos);
  // The two contact lines: an address after the heading, then one more line.
  ASSERT_FALSE(contact.empty());
  EXPECT_EQ(std::count(contact.begin(), contact.end(), '\n'), 2);
  EXPECT_EQ(contact.back(), '\n');
  EXPECT_NE(contact.front(), '\n') << "the address follows on the heading's line";
}

TEST(DropFileErrorScreen, OnATerminalClearsFirstAndShowsTheContactInYellowOnBlack) {
  const std::string plain = Screen(ErrorScreenStyle::kPlain);
  // Leaves out the last newline of the plain text, because on a terminal the colour reset comes
  // before that newline: the expected text puts ESC[0m between the contact and the final line end.
  const std::string contact = plain.substr(kBody.size(), plain.size() - kBody.size() - 1);
  EXPECT_EQ(Screen(ErrorScreenStyle::kTerminal),
            "\x1b[2J\x1b[H" + kBody + "\x1b[1;33;40m" + contact + "\x1b[0m\n");
}

}  // namespace
}  // namespace hgp::startup
