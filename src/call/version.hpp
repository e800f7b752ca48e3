// The door's version, as the menus, the set-up dialogue, the configuration file and
// the exit screen show it.
#pragma once

#include <string_view>

namespace hgp::call {

inline constexpr std::string_view kVersionText = "1.41";

}  // namespace hgp::call
