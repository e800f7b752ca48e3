// The door's program run as a sysop runs its tools at a shell: the arguments, the exit
// status, and what it wrote to standard output and standard error; and a home on disk
// as a sysop has it after a while, for the tools to work on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"

namespace hgp::testing {

struct ToolRun {
  int status = -1;  // the exit status, or -1 when it did not exit in time
  std::string out;
  std::string err;
};

// Runs HGP_PROGRAM with `arguments` in `directory` (the test's own when empty), its
// standard input /dev/null, and waits at most a minute.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& directory = {});

// A sound home in `home` (an empty directory): made by the program's --make-home (the shipped
// screens and area list, HGP-CONF.CFG naming it), the demo's adverts and message, and a registry of
// their posters (The Sysop 1, Harbour Master 2, Net Mender 3, Baud Rate 4).
void MakeDemoHome(const TempDirectory& home);

// Copies the home at `from` into `to` (made), with its HGP-CONF.CFG naming `to`.
void CopyHome(const std::filesystem::path& from, const std::filesystem::path& to);

// The lines of a text, at LF (a CR before it kept).
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace hgp::testing
