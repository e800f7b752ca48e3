// The files the door ships for every home (its screens and the sample area list) and
// where an installed door finds them: a data directory holding screens/*.ANS and
// samples/HGPAREAS.CFG, as the package and `cmake --install` lay it out and as the
// source tree has it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files/file_system.hpp"

namespace hgp::startup {

struct ShippedFile {
  std::string name;  // as it is to be named in the home, e.g. HGP-MENU.ANS
  std::string bytes;
};

// The data directories to look in, best first, for the program at `program_path`:
// the source tree when the program is the one built beside it, then share/haggleport
// beside the program's own bin directory (any install prefix), then the directory the
// build was configured to install to.
std::vector<std::string> DataDirectoryCandidates(std::string_view program_path);

// The path of the running program, or empty when the system does not say.
std::string RunningProgramPath();

struct ShippedFiles {
  std::string directory;           // the data directory they came from
  std::vector<ShippedFile> files;  // the screens in name order, then the area list
};

// Why the shipped files could not be read: a sentence for the sysop.
struct ShippedFilesError {
  std::string message;
};

// Reads the shipped files from the first candidate that has a screens directory.
std::variant<ShippedFiles, ShippedFilesError> ReadShippedFiles(
    platform::FileSystem& host, const std::vector<std::string>& candidates);

}  // namespace hgp::startup
