/*
 * Runs the door as a board does, with one home shared by all calls and a new node directory with
 * its own DOOR.SYS for each, and then talks to it in pairs of awaited text and typed keys. Each
 * wait moves the door's read mark, so a later step matches only what came after the earlier ones.
 */
#include "support/program/board_calls.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

namespace hgp::testing {

DoorProcess BoardCalls::Start(const DoorSysCaller& caller) {
  const std::string node = "node-" + std::to_string(nodes_++);
  const std::filesystem::path drop_file = home_.Write(node + "/DOOR.SYS", DoorSysFile(caller));
  DoorStart start;
  start.program = program_;
  start.arguments = {"--home=" + home_.str(), drop_file.string()};
  start.directory = (home_.path() / node).string();
  return DoorProcess::Start(start);
}

void Steps(DoorProcess& door,
           std::initializer_list<std::pair<std::string_view, std::string_view>> steps) {
  // An empty wait_for matches at the mark at once. A failed ASSERT_TRUE returns from this function
  // only; the calling test goes on unless it checks for the failure.
  for (const auto& [wait_for, type] : steps) {
    ASSERT_TRUE(door.ReadUntil(wait_for))
        << "waiting for " << wait_for << ": " << door.received() << door.ErrorOutput();
    door.Send(type);
  }
}

void LeaveByQ(DoorProcess& door) {
  Steps(door, {{"1.41.", "q"}, {"Enter: ", "\r"}});
  ASSERT_TRUE(door.ReadUntil("Please Wait While The BBS Reloads...")) << door.received();
  EXPECT_EQ(door.WaitForExit(), 0) << door.ErrorOutput();
}

std::vector<std::string> FileNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives its entries in no set order, so the sort is what makes the list
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TodayAsTheDoorWritesIt() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // MM-DD-YYYY takes 10 characters and the closing zero, which fits in 16.
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

}  // namespace hgp::testing
