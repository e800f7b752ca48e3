// The sysop's tools as commands: --check-home, --expire-adverts and --list-adverts. Each
// finds the home as a call finds it (--home or the current directory, its HGP-CONF.CFG,
// the --drive letters), warns root that it is not the door's user, and answers the exit
// status: 0 when all is well, 1 on a failure or when there is something to report.
#pragma once

#include <ostream>
#include <string>

#include "startup/command_line.hpp"

namespace hgp::startup {

// `typed` is the command as the sysop typed it, for the line that says how to run it as
// the door's user.
int RunToolCommand(const CommandLine& options, const std::string& typed,
                   const std::string& current_directory, std::ostream& out, std::ostream& err);

}  // namespace hgp::startup
