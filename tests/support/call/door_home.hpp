// A door's home directory in memory, as a sysop leaves it between calls: the
// configuration, the screens, the registry and the lists, and the caller the board
// sends in. Whole-call tests build one, run calls on it, and read the files back.
#pragma once

#include <string>

#include "call/caller_record.hpp"
#include "platform/files/files.hpp"
#include "support/platform/memory_file_system.hpp"

namespace hgp::testing {

// Small screens of our own, so a test can tell them apart in what was sent.
inline constexpr std::string_view kMenuPicture = "\x1b[2J<menu picture>\r\n";
inline constexpr std::string_view kHelpPicture = "<help picture>\r\n";
inline constexpr std::string_view kExitPicture = "<exit picture>\r\n";
inline constexpr std::string_view kExecPicture = "<start-up picture>\r\n";

class DoorHome {
 public:
  // The home /srv/bbs/hgport with a configuration naming it and JOHN SMITH the sysop,
  // the menu and help screens, and the ADDS and MESSAGES directories the set-up makes.
  DoorHome();

  static constexpr std::string_view kHome = "/srv/bbs/hgport";
  MemoryFileSystem& host() { return host_; }
  std::string PathOf(std::string_view name) const;
  void Add(std::string_view name, std::string_view bytes);
  void Remove(std::string_view name);
  bool Has(std::string_view name) const;
  std::string Contents(std::string_view name) const;

  // The door's files as the board starts it in `start_directory` (the home by default).
  platform::Files FilesIn(std::string_view start_directory = kHome);

 private:
  MemoryFileSystem host_;
};

// A remote caller as the drop file gives them.
call::CallerRecord CallerNamed(std::string_view name);

}  // namespace hgp::testing
