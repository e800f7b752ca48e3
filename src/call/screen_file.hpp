// Sending one of the door's screen files to the caller, line by line as it stands.
#pragma once

#include <string_view>

#include "doorkit/control/door_kit.hpp"
#include "platform/files/files.hpp"

namespace hgp::call {

// How much of a screen file is read: far beyond any picture a board shows; a longer one
// is shown as far.
inline constexpr platform::ReadLimit kScreenFileLimit{1 << 20, platform::ReadLimit::Beyond::kLeft};

// Prints every line of the file with CR LF, or "File Not Found: " and the path when the
// file is missing or empty. A SAUCE record at the end of the art is never sent. Only the
// first megabyte of a file is read.
void ShowScreenFile(doorkit::DoorKit& kit, platform::Files& files, std::string_view path);
// The same for a screen file's bytes already read (ReadIfPresent with kScreenFileLimit).
void ShowScreenBytes(doorkit::DoorKit& kit, std::string_view bytes);

}  // namespace hgp::call
