// The entries of one of the home's directories as they are, links not followed: what a
// sysop's tool must know before it opens anything, so that no link leads it out of the
// home and no FIFO or device is opened as a record.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files/files.hpp"

namespace hgp::tools {

struct HomeEntry {
  enum class Kind { kFile, kDirectory, kLink, kOther };
  std::string name;  // as the directory spells it
  Kind kind = Kind::kOther;
  uint64_t size = 0;
  std::time_t modified = 0;
};

// Why a directory could not be listed: the system's reason.
struct UnlistedDirectory {
  std::string reason;
};

// The entries of `directory` (a DOS-style path, resolved as the door resolves it), in no
// particular order; an entry that goes while it is listed is left out. Unlike the stores'
// listing, each entry is looked at (size, time, a link as a link), which a report needs.
std::variant<std::vector<HomeEntry>, UnlistedDirectory> ListHomeEntries(
    const platform::Files& files, std::string_view directory);

// "a directory", "a symbolic link", "a FIFO, a device or a socket": what is in a
// record's place, for a report.
std::string_view DescribeKind(HomeEntry::Kind kind);

}  // namespace hgp::tools
