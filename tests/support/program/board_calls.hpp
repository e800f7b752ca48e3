// Calls of the door's own program on one home, as a board runs them: each from a node
// directory of its own with a DOOR.SYS for its caller, and driven by steps of what to
// wait for and what to type.
//
//   BoardCalls board(home, HGP_PROGRAM);
//   DoorProcess jane = board.Start({.name = "Jane Doe", .alias = "Jane"});
//   Steps(jane, {{"Enter: ", "\r"}, {"1.41.", "q"}});
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

namespace hgp::testing {

class BoardCalls {
 public:
  BoardCalls(const TempDirectory& home, std::string program)
      : home_(home), program_(std::move(program)) {}
  // The door for `caller`, started in node-N (a new N each time) with --home.
  DoorProcess Start(const DoorSysCaller& caller);

 private:
  const TempDirectory& home_;
  std::string program_;
  int nodes_ = 0;
};

// Each step: what to wait for (nothing: go on at once), then what to type.
void Steps(DoorProcess& door,
           std::initializer_list<std::pair<std::string_view, std::string_view>> steps);
// Q at the menu, Enter at the exit screen, and the door ends in order.
void LeaveByQ(DoorProcess& door);

// The names in `directory`, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& directory);
// Today's date as the door writes it (MM-DD-YYYY), on this machine's own clock.
std::string TodayAsTheDoorWritesIt();

}  // namespace hgp::testing
