// `haggleport --make-home=DIR --sysop=NAME`: a home made in one command, so that no
// caller ever meets the first-run set-up. It makes the directories, copies in the
// shipped screens and area list, and writes HGP-CONF.CFG as the set-up would for the
// same two answers. Nothing already in the home is replaced; an empty file, which the
// door treats as no file, is.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/files/files.hpp"
#include "startup/command_line.hpp"
#include "startup/shipped_files.hpp"

namespace hgp::startup {

struct MakeHomeRequest {
  std::string directory;  // a Linux path or a DOS-style one; relative to the current one
  std::string sysop;
};

struct MakeHomeStep {
  std::string path;  // the host path
  std::string note;  // why it was left alone, or what was written; may be empty
};

struct MakeHomeResult {
  std::string home;       // the host path of the home, once known
  std::string door_path;  // line 1 of HGP-CONF.CFG as written or as it would be
  std::vector<MakeHomeStep> made;
  std::vector<MakeHomeStep> left;
  std::string error;  // a sentence for the sysop; empty when the home is complete
};

// Makes the home. HGP-CONF.CFG is written last, so a home left half made by a failure
// still sends its next start to the set-up rather than to a caller with missing screens.
MakeHomeResult MakeHome(platform::Files& files, const MakeHomeRequest& request,
                        const std::vector<ShippedFile>& shipped);

// The whole command: prints what was made and left alone on `out`, a failure as one line
// on `err`; answers the exit status (0, or 1 when the home could not be made).
int MakeHomeCommand(const CommandLine& options, const std::string& current_directory,
                    std::ostream& out, std::ostream& err);

}  // namespace hgp::startup
